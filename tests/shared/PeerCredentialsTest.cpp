/*
 * Tests how a process at the other end of a Unix socket is judged by its user, its session and the
 * file it executes. Pure rules are checked on hand-made stat records; the rest uses real files, a
 * spawned child, symbolic links and sockets. Several expectations depend on whether the tests run
 * as root, and cases that need root to set up are skipped otherwise. Refusals caused by a failed
 * system call are also checked for the errno they carry.
 */
#include "shared/PeerCredentials.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TemporaryDirectory.h"

namespace pelorix::shared {
namespace {

namespace fs = std::filesystem;

TEST(PeerCredentialsTest, JudgesTheRunningFileAgainstTheInstalledOne) {
    // Both sides start from this root-owned 0755 file, and a row then spoils one property, so the
    // verdict can have only that cause. Identity is device plus inode: changing either one alone
    // is enough for wrongExecutable.
    struct stat installed {};
    installed.st_dev = 8;
    installed.st_ino = 100;
    installed.st_uid = 0;
    installed.st_mode = S_IFREG | 0755;

    struct Case {
        const char* name;
        void (*change)(struct stat& running, struct stat& required);
        PeerVerdict expected;
    };
    // Identity rows alter the running file, while owner and mode rows alter the required one.
    const Case cases[] = {
        {"same file", [](struct stat&, struct stat&) {}, PeerVerdict::accepted},
        {"other inode", [](struct stat& r, struct stat&) { r.st_ino = 101; }, PeerVerdict::wrongExecutable},
        {"other device", [](struct stat& r, struct stat&) { r.st_dev = 9; }, PeerVerdict::wrongExecutable},
        {"user-owned", [](struct stat&, struct stat& q) { q.st_uid = 1000; }, PeerVerdict::executableNotRootOwned},
        {"group-writable", [](struct stat&, struct stat& q) { q.st_mode |= S_IWGRP; },
         PeerVerdict::executableWritableByOthers},
        {"world-writable", [](struct stat&, struct stat& q) { q.st_mode |= S_IWOTH; },
         PeerVerdict::executableWritableByOthers},
    };
    for (const auto& c : cases) {
        // Fresh copies for each row keep one row's change from leaking into the next.
        struct stat running = installed;
        struct stat required = installed;
        c.change(running, required);
        EXPECT_EQ(judgeExecutable(running, required), c.expected) << c.name;
    }
}

// A copy of a harmless program in a directory of its own, run as a child, so that the test
// controls the owner and mode of the file the child executes.
class RunningCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp before anything is spawned, but TearDown still runs, with
        // child_ at 0.
        if (geteuid() != 0) GTEST_SKIP() << "needs root: to own the executable as root";
        copy_ = directory_ / "pelorix";
        fs::copy_file("/bin/sleep", copy_);
        fs::permissions(copy_, fs::perms(0755));
        char* const argv[] = {const_cast<char*>(copy_.c_str()), const_cast<char*>("30"), nullptr};
        // posix_spawn returns the error number itself and does not report through errno, so 0
        // means success.
        ASSERT_EQ(posix_spawn(&child_, copy_.c_str(), nullptr, nullptr, argv, environ), 0);
    }

    void TearDown() override {
        // The check matters after a skip: kill with pid 0 would signal the test's own process
        // group. waitpid then reaps the child, and the directory is removed later, when the
        // members are destroyed.
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    pelorix::testing::TemporaryDirectory directory_;
    std::string copy_;
    pid_t child_ = 0;
};

TEST_F(RunningCopyTest, AcceptsOnlyTheRootOwnedUnwritableInstalledFile) {
    EXPECT_EQ(checkProcessExecutable(child_, copy_).verdict, PeerVerdict::accepted);
    // The copy has the same contents as /bin/sleep but is another inode, so equal bytes do not
    // count as the same file.
    EXPECT_EQ(checkProcessExecutable(child_, "/bin/sleep").verdict, PeerVerdict::wrongExecutable);

    // The child started while the file was acceptable. The verdict still changes, because owner
    // and mode are read at the time of the check.
    fs::permissions(copy_, fs::perms(0775));
    EXPECT_EQ(checkProcessExecutable(child_, copy_).verdict, PeerVerdict::executableWritableByOthers);

    // The mode is restored first, so that the owner is the only thing wrong in the last check.
    fs::permissions(copy_, fs::perms(0755));
    ASSERT_EQ(chown(copy_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(checkProcessExecutable(child_, copy_).verdict, PeerVerdict::executableNotRootOwned);
}

TEST_F(RunningCopyTest, ReplacingTheInstalledFileDoesNotMakeTheOldProcessPass) {
    // The path now names a new file; the child still runs the old one.
    fs::remove(copy_);
    // The running child keeps the removed inode in use, so the new file gets a different one even
    // though path, contents, owner and mode match.
    fs::copy_file("/bin/sleep", copy_);
    fs::permissions(copy_, fs::perms(0755));
    EXPECT_EQ(checkProcessExecutable(child_, copy_).verdict, PeerVerdict::wrongExecutable);
}

TEST(PeerCredentialsTest, JudgesTheFoldersAboveTheInstalledProgram) {
    struct Case {
        uid_t owner;
        mode_t mode;
        PeerVerdict verdict;
    };
    // A folder passes when root owns it and neither group nor others may write: 0775 fails on the
    // group bit and 0757 on the bit for others. 0700 passes, as tighter modes are no obstacle.
    for (const Case& folder : {
             Case{0, 0755, PeerVerdict::accepted}, Case{0, 0700, PeerVerdict::accepted},
             Case{1000, 0755, PeerVerdict::installFolderNotRootOwned},
             Case{0, 0775, PeerVerdict::installFolderWritableByOthers},
             Case{0, 0757, PeerVerdict::installFolderWritableByOthers},
             Case{0, 01777, PeerVerdict::installFolderWritableByOthers},  // the sticky bit keeps files, not names
         }) {
        struct stat status {};
        status.st_uid = folder.owner;
        status.st_mode = S_IFDIR | folder.mode;
        EXPECT_EQ(judgeInstallFolder(status), folder.verdict) << folder.owner << " " << std::oct << folder.mode;
    }
}

TEST(PeerCredentialsTest, InstalledProgramMustBeAPlainFileInFoldersOnlyRootCanChange) {
    EXPECT_TRUE(checkInstalledExecutable("/usr/bin/env").accepted());

    // The shared temporary folder is writable by everyone, so nothing below it passes.
    const pelorix::testing::TemporaryDirectory directory;
    const fs::path program = directory / "pelorix";
    pelorix::testing::writeText(program, "#!/bin/sh\n");
    // The link leads to the very file accepted above, so its refusal is due to the link itself.
    fs::create_symlink("/usr/bin/env", directory / "link");
    // The relative path names an existing file, so EINVAL comes from its form and not from a
    // missing file.
    const fs::path relative = fs::relative(program, fs::current_path());

    struct Case {
        std::string path;
        PeerVerdict verdict;
        int errnoCode;
    };
    for (const Case& installed : {
             // The temporary directory belongs to the user running the test. As root it passes the
             // owner rule and the shared folder above it fails as writable; as another user the
             // directory itself already fails on its owner.
             Case{program,
                  geteuid() == 0 ? PeerVerdict::installFolderWritableByOthers : PeerVerdict::installFolderNotRootOwned,
                  0},
             Case{directory / "link", PeerVerdict::requiredExecutableNotRegular, 0},
             Case{directory.path(), PeerVerdict::requiredExecutableNotRegular, 0},
             Case{directory / "missing", PeerVerdict::requiredExecutableUnreadable, ENOENT},
             Case{relative, PeerVerdict::requiredExecutableUnreadable, EINVAL},
         }) {
        const auto result = checkInstalledExecutable(installed.path);
        EXPECT_EQ(result.verdict, installed.verdict) << installed.path;
        EXPECT_EQ(result.errnoCode, installed.errnoCode) << installed.path;
    }
}

TEST(PeerCredentialsTest, LinkedFolderIsCheckedWhereItLeads) {
    // Needs a root-owned folder outside the shared temporary one to hold the link.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: to create folders in /run";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real folder name afterwards.
    std::string pattern = "/run/pelorix-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path safe = pattern;
    const pelorix::testing::TemporaryDirectory target;  // root-owned, 0700, inside world-writable /tmp
    pelorix::testing::writeText(target / "pelorix", "#!/bin/sh\n");
    fs::create_symlink(target.path(), safe / "linked");
    // As written, this path runs through root-owned folders in /run that others cannot write. Just
    // the resolved path leads below /tmp, so the expected refusal proves that the link was
    // followed.
    const fs::path throughLink = safe / "linked" / "pelorix";

    EXPECT_EQ(checkInstalledExecutable(throughLink).verdict, PeerVerdict::installFolderWritableByOthers);
    // remove_all deletes the link without following it; the target directory is left to its own
    // object.
    fs::remove_all(safe);
}

TEST(PeerCredentialsTest, MissingFilesAndProcessesAreRefusedWithTheirErrno) {
    // The test's own process can be inspected, so the failure comes from the required path alone.
    const auto missingRequired = checkProcessExecutable(getpid(), "/nonexistent/pelorix");
    EXPECT_EQ(missingRequired.verdict, PeerVerdict::requiredExecutableUnreadable);
    EXPECT_EQ(missingRequired.errnoCode, ENOENT);

    // The third argument stands in for /proc, which makes the running side unreadable while the
    // required file exists.
    const auto missingProcess = checkProcessExecutable(getpid(), "/bin/sh", "/nonexistent-proc");
    EXPECT_EQ(missingProcess.verdict, PeerVerdict::executableUnreadable);
    EXPECT_EQ(missingProcess.errnoCode, ENOENT);

    EXPECT_EQ(checkProcessExecutable(0, "/bin/sh").verdict, PeerVerdict::executableUnreadable);
}

TEST(PeerCredentialsTest, SocketChecksReadTheKernelsCredentials) {
    int pair[2];
    // Both ends are created by this process, so the peer credentials the kernel reports are the
    // test's own.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);

    int sessionQuestions = 0;
    // Counting the questions shows whether the session was consulted at all, which the verdict
    // alone would not tell.
    const ActiveSessionCheck noSession = [&](const PeerCredentials&) {
        ++sessionQuestions;
        return false;
    };
    const auto wrong = checkApplicationPeer(pair[0], "/usr/bin/env", noSession);
    EXPECT_EQ(wrong.peer.pid, getpid());
    if (getuid() == 0) {
        // Root needs no session; everyone else is refused before any file is looked at.
        EXPECT_EQ(wrong.verdict, PeerVerdict::wrongExecutable);
        EXPECT_EQ(sessionQuestions, 0);
    } else {
        EXPECT_EQ(wrong.verdict, PeerVerdict::noActiveLocalSession);
        EXPECT_EQ(sessionQuestions, 1);
    }

    const auto self =
        checkApplicationPeer(pair[0], fs::read_symlink("/proc/self/exe"), [](const PeerCredentials&) { return true; });
    // The test binary may be owned by a normal user or be writable, so acceptance cannot be
    // demanded, just that the file is recognised as the same one.
    EXPECT_NE(self.verdict, PeerVerdict::wrongExecutable);

    EXPECT_EQ(checkHelperPeer(pair[0]).accepted(), getuid() == 0);
    close(pair[0]);
    close(pair[1]);

    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const auto notSocket = checkHelperPeer(file);
    EXPECT_EQ(notSocket.verdict, PeerVerdict::credentialsUnavailable);
    EXPECT_EQ(notSocket.errnoCode, ENOTSOCK);
    close(file);
}

TEST(PeerCredentialsTest, HelperCheckRefusesAnUnprivilegedPeer) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: to start a peer as another user";
    const pelorix::testing::TemporaryDirectory directory;
    // Connecting needs search permission on the folder and write permission on the socket, and the
    // child will have neither as owner. Without both chmod calls it could not connect.
    chmod(directory.path().c_str(), 0777);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = directory / "s";
    // copy() adds no terminator; the zeroed address supplies it, provided the path is shorter than
    // sun_path.
    path.copy(address.sun_path, path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    chmod(path.c_str(), 0777);
    // Listening before the fork lets the child's connect succeed even if it runs before accept.
    ASSERT_EQ(listen(listener, 1), 0);

    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Both
        // precede connect, since the kernel records the peer's credentials at that point. _exit
        // keeps the child from running the test program's cleanup, and the codes 2 and 3 tell the
        // failed steps apart.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        char byte;
        [[maybe_unused]] auto n = read(fd, &byte, 1);  // until the parent closes
        _exit(0);
    }
    const int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    const auto result = checkHelperPeer(connection);
    EXPECT_EQ(result.verdict, PeerVerdict::notPrivileged);
    EXPECT_EQ(result.peer.uid, 65534u);
    // This must come before waitpid: the child blocks in read until the connection closes, so the
    // reverse order would hang. It was accepted after the fork, so the child holds no copy of it.
    close(connection);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(listener);
}

}  // namespace
}  // namespace pelorix::shared

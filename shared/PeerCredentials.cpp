/*
 * Decides whether the process at the other end of a Unix socket is acceptable, and reports the
 * first reason it is not. checkApplicationPeer chains the steps: the kernel's credentials, the
 * session check, the ownership and permissions of the installed program and its folders, and last
 * the comparison of the peer's running executable with that program. checkHelperPeer needs only
 * the credentials and user id 0. A default PeerCheckResult means accepted, so each failing step
 * must set a verdict.
 */
#include "shared/PeerCredentials.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include <sys/socket.h>

namespace pelorix::shared {

const char* describe(PeerVerdict verdict) {
    // With no default label, a compiler can warn when a new verdict lacks a text here.
    switch (verdict) {
        case PeerVerdict::accepted: return "accepted";
        case PeerVerdict::credentialsUnavailable: return "peer credentials unavailable";
        case PeerVerdict::executableUnreadable: return "peer executable unreadable";
        case PeerVerdict::requiredExecutableUnreadable: return "required executable missing";
        case PeerVerdict::wrongExecutable: return "peer runs another executable";
        case PeerVerdict::executableNotRootOwned: return "required executable not owned by root";
        case PeerVerdict::executableWritableByOthers: return "required executable writable by group or others";
        case PeerVerdict::notPrivileged: return "peer does not run as root";
        case PeerVerdict::noActiveLocalSession: return "peer's user has no active local session";
        case PeerVerdict::requiredExecutableNotRegular: return "required executable is not a plain file";
        case PeerVerdict::installFolderNotRootOwned:
            return "a folder above the required executable is not owned by root";
        case PeerVerdict::installFolderWritableByOthers:
            return "a folder above the required executable is writable by group or others";
    }
    return "unknown";
}

PeerCheckResult readPeerCredentials(int socketFD) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(socketFD, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return {PeerVerdict::credentialsUnavailable, errno, {}};
    }
    return {PeerVerdict::accepted, 0, {credentials.pid, credentials.uid, credentials.gid}};
}

PeerVerdict judgeExecutable(const struct stat& running, const struct stat& required) {
    // Inode numbers are unique only within one device, so both must match. Identity is tested
    // first, so a peer running another program gets wrongExecutable whatever the permissions of
    // the required file.
    if (running.st_dev != required.st_dev || running.st_ino != required.st_ino) return PeerVerdict::wrongExecutable;
    if (required.st_uid != 0) return PeerVerdict::executableNotRootOwned;
    // Mode 0755 passes, while 0775 fails on the group's write bit.
    if ((required.st_mode & (S_IWGRP | S_IWOTH)) != 0) return PeerVerdict::executableWritableByOthers;
    return PeerVerdict::accepted;
}

PeerVerdict judgeInstallFolder(const struct stat& folder) {
    if (folder.st_uid != 0) return PeerVerdict::installFolderNotRootOwned;
    // The sticky bit makes no difference: a folder with mode 1777 is refused too.
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return PeerVerdict::installFolderWritableByOthers;
    return PeerVerdict::accepted;
}

namespace {

// Checks path and every folder above it, up to the root folder.
PeerCheckResult checkFoldersFrom(std::filesystem::path folder) {
    for (;;) {
        struct stat status {};
        // stat follows links, so a linked folder is judged by the folder it points to.
        if (stat(folder.c_str(), &status) != 0) return {PeerVerdict::requiredExecutableUnreadable, errno, {}};
        if (const PeerVerdict verdict = judgeInstallFolder(status); verdict != PeerVerdict::accepted) {
            return {verdict, 0, {}};
        }
        // The root folder is its own parent, which ends the walk. From /opt/app/bin it checks bin,
        // app, opt and then the root, and the empty result means accepted.
        if (folder == folder.parent_path()) return {};
        folder = folder.parent_path();
    }
}

}  // namespace

PeerCheckResult checkInstalledExecutable(const std::string& path) {
    const std::filesystem::path installed(path);
    // A relative path would depend on the working directory. No system call has failed here, so
    // EINVAL is supplied by hand.
    if (!installed.is_absolute()) return {PeerVerdict::requiredExecutableUnreadable, EINVAL, {}};
    struct stat file {};
    // lstat looks at the last path component itself, so a symbolic link shows up as a link and
    // fails the plain-file test below.
    if (lstat(path.c_str(), &file) != 0) return {PeerVerdict::requiredExecutableUnreadable, errno, {}};
    if (!S_ISREG(file.st_mode)) return {PeerVerdict::requiredExecutableNotRegular, 0, {}};

    // Normalising drops "." and ".." as text, so /opt/x/../app/prog is checked from /opt/app.
    // Links stay unresolved for the first walk.
    const std::filesystem::path folder = installed.lexically_normal().parent_path();
    if (PeerCheckResult literal = checkFoldersFrom(folder); !literal.accepted()) return literal;
    // A linked folder on the way may lead into folders the literal path never passes.
    char resolved[PATH_MAX];
    // If /opt/app links to /srv/app, the first walk looks at /opt but not at /srv; the second,
    // over the resolved path, covers /srv.
    if (realpath(folder.c_str(), resolved) == nullptr) return {PeerVerdict::requiredExecutableUnreadable, errno, {}};
    return checkFoldersFrom(resolved);
}

PeerCheckResult checkProcessExecutable(pid_t pid, const std::string& requiredExecutable, const std::string& procRoot) {
    PeerCheckResult result;
    result.peer.pid = pid;
    struct stat required {};
    if (stat(requiredExecutable.c_str(), &required) != 0) {
        result.verdict = PeerVerdict::requiredExecutableUnreadable;
        result.errnoCode = errno;
        return result;
    }
    // stat through the exe link reaches the inode the process really runs, even when the path
    // it was started from now names another file.
    const std::string link = procRoot + "/" + std::to_string(pid) + "/exe";
    struct stat running {};
    // A pid that is 0 or negative names no single process, and the kernel reports 0 for a peer
    // outside the reader's pid namespace. stat is then skipped and errno holds nothing useful, so
    // ESRCH stands in for it.
    if (pid <= 0 || stat(link.c_str(), &running) != 0) {
        result.verdict = PeerVerdict::executableUnreadable;
        result.errnoCode = pid <= 0 ? ESRCH : errno;
        return result;
    }
    result.verdict = judgeExecutable(running, required);
    return result;
}

PeerCheckResult checkApplicationPeer(int socketFD, const std::string& requiredExecutable,
                                     const ActiveSessionCheck& ownsActiveLocalSession, const std::string& procRoot) {
    PeerCheckResult credentials = readPeerCredentials(socketFD);
    if (!credentials.accepted()) return credentials;
    // Cheapest first: a flood of refused connections should cost the helper little.
    if (credentials.peer.uid != 0 && !ownsActiveLocalSession(credentials.peer)) {
        // Only a user other than root can end up here, since user id 0 passes without the session
        // callback being called.
        credentials.verdict = PeerVerdict::noActiveLocalSession;
        return credentials;
    }
    if (PeerCheckResult installed = checkInstalledExecutable(requiredExecutable); !installed.accepted()) {
        // The installation check knows nothing of the peer, so its identity is filled in for the
        // caller to report.
        installed.peer = credentials.peer;
        return installed;
    }
    PeerCheckResult result = checkProcessExecutable(credentials.peer.pid, requiredExecutable, procRoot);
    // checkProcessExecutable was given only the pid; this restores the user and group ids as well.
    result.peer = credentials.peer;
    return result;
}

PeerCheckResult checkHelperPeer(int socketFD) {
    PeerCheckResult result = readPeerCredentials(socketFD);
    // A failed read leaves the user id at its default 0, which looks like root, so the verdict has
    // to be tested along with the id.
    if (result.accepted() && result.peer.uid != 0) result.verdict = PeerVerdict::notPrivileged;
    return result;
}

}  // namespace pelorix::shared

/*
 * Gives integration tests a root-owned folder to install programs into and a way to run a program
 * as another user while reading its output. The process constructor forks, drops privileges and
 * executes with a small environment of its own, standard output going into a pipe. readLine takes
 * lines from that pipe through a buffer, and the destructor kills the process group and reaps the
 * child.
 */
#include "tests/PelorixFanControlHelper/integration/ClientProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorix::helper::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A failed stat counts as unsuitable. stat follows symbolic links, so a linked folder is judged by
// its target.
bool isRootOwnedAndClosed(const fs::path& folder) {
    struct stat status {};
    return stat(folder.c_str(), &status) == 0 && status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

RootOwnedFolder::RootOwnedFolder() {
    const fs::path parent = "/run";
    for (fs::path folder = parent; !folder.empty(); folder = folder.parent_path()) {
        if (!isRootOwnedAndClosed(folder)) return;
        // The root directory is its own parent, so this break ends the walk after /run and then /
        // have been checked.
        if (folder == folder.parent_path()) break;
    }
    std::string pattern = (parent / "pelorix-test-XXXXXX").string();
    // mkdtemp fills in the X's within pattern itself. When it fails, path_ stays empty and
    // usable() reports false.
    if (mkdtemp(pattern.data()) == nullptr) return;
    // mkdtemp creates the folder with mode 0700, which would keep other users from reaching the
    // programs in it.
    chmod(pattern.c_str(), 0755);
    path_ = pattern;
}

RootOwnedFolder::~RootOwnedFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string RootOwnedFolder::install(const fs::path& source, const std::string& name) const {
    const fs::path target = path_ / name;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    chmod(target.c_str(), 0755);
    return target;
}

ClientProcess::ClientProcess(uid_t user, const std::vector<std::string>& argvStrings,
                             const std::vector<std::string>& extraEnvironment) {
    int pipeFDs[2];
    // Close-on-exec keeps both original pipe ends out of the new program; the copy dup2 makes on
    // standard output does not carry the flag.
    if (pipe2(pipeFDs, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    std::vector<std::string> arguments = argvStrings;
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        // Makes the child the leader of a new group, so that kill(-pid_) in the destructor also
        // reaches processes it has started in that group.
        setpgid(0, 0);
        dup2(pipeFDs[1], STDOUT_FILENO);
        // The order matters: once setuid has given up root, changing the groups or the group id
        // would be refused.
        if (user != 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the output.
    close(pipeFDs[1]);
    output_ = pipeFDs[0];
}

ClientProcess::~ClientProcess() {
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

std::string ClientProcess::readLine(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // One read may bring several lines, so the buffer is served first: "a\nb\nc" returns "a"
        // and keeps "b\nc" for later calls.
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return {};
        pollfd poller{output_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to give up.
        if (poll(&poller, 1, static_cast<int>(remaining.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) return {};
        buffered_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace pelorix::helper::testing

/*
 * Launches the bandwidth tool as a child process and hands its output and its end to two callbacks
 * on a watching thread. start() builds a Session, spawns the tool with a pipe as standard output
 * and starts a thread that blocks in poll on the pipe, the pidfd and an eventfd. stop() sets a
 * flag, wakes that thread through the eventfd, lets it finish, then gives the termination runner a
 * job that ends and reaps the child. Transport, thread and job share ownership of the Session, so
 * its descriptors stay open until the last is done.
 */
#include "platform/readers/SystemNettopProcessTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "platform/AlternateSignalStack.h"
#include "platform/readers/GracefulChildStop.h"
#include "platform/readers/KernelFiles.h"

extern char** environ;

namespace pelorix::platform {

namespace {

// Resetting the descriptor to -1 makes a second call harmless, so an explicit close and a later
// cleanup can both run.
void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Signals, stop and reap of the tool, by its pid (still ours until reaped, so never reused) and
// its pidfd (to wait for its end without sleeping a fixed time).
class SystemChildControl final : public ChildProcessControl {
public:
    // Borrows the pidfd without closing it; the Session that owns it must outlive this object.
    SystemChildControl(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

    // With WNOHANG, waitpid gives 0 while the tool runs and its pid once it has ended, which also
    // reaps it. A later call then fails with ECHILD, so that counts as exited too.
    bool hasExited() override {
        int status = 0;
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        return result == pid_ || (result < 0 && errno == ECHILD);
    }
    void requestTermination() override { (void)::kill(pid_, SIGTERM); }
    void pause(ContinuousDuration atMost) override {
        // A pidfd becomes readable when its process ends, so the wait is cut short by the exit. If
        // the pidfd is -1 because pidfd_open failed, poll ignores the entry and this is a plain
        // timed wait.
        pollfd exited{pidfd_, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(atMost).count();
        (void)::poll(&exited, 1, static_cast<int>(ms));
    }
    void killAndReap() override {
        // An ended but unreaped child still accepts the signal, so it goes on to be reaped.
        // Failure means there is no such child left to wait for.
        if (::kill(pid_, SIGKILL) != 0) return;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    pid_t pid_;
    int pidfd_;
};

std::vector<std::string> environmentEntries(const SystemNettopProcessTransport::Environment& environment) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    return entries;
}

// The result borrows the strings' buffers, so `texts` must stay alive and unchanged while it is
// used. The closing null is the end mark posix_spawn expects; an empty list gives just that null,
// which as an environment means no variables.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

// One running tool: its process and the descriptors the watching thread and the stop share.
// Closed when the last of them lets go.
struct SystemNettopProcessTransport::Session {
    pid_t pid = -1;
    int pidfd = -1;
    int outputFd = -1;
    int wakeFd = -1;
    // Written by the stopping thread and read by the watching one, hence atomic.
    std::atomic<bool> stopping{false};
    DataHandler onData;
    ExitHandler onExit;

    ~Session() {
        closeIfOpen(pidfd);
        closeIfOpen(outputFd);
        closeIfOpen(wakeFd);
    }

    // Delivers output and the process's end until both happened or the transport stops.
    void watch() {
        std::array<char, 65536> buffer{};
        bool outputOpen = true;
        bool running = true;
        while ((outputOpen || running) && !stopping) {
            // Poll skips negative descriptors. A source that is finished is switched off this way,
            // because a closed pipe or an ended process would stay ready and make the loop spin.
            std::array<pollfd, 3> fds{pollfd{outputOpen ? outputFd : -1, POLLIN, 0},
                                      pollfd{running ? pidfd : -1, POLLIN, 0}, pollfd{wakeFd, POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Once a stop is requested, output that became ready in the same poll is no longer
            // delivered.
            if (stopping) return;
            // Output first: what the tool printed before it ended still counts.
            if (outputOpen && fds[0].revents != 0) {
                // Any event counts, not just POLLIN, since a closed writing end may show up as
                // POLLHUP alone. One read is a chunk of up to 65536 bytes and may end in the
                // middle of a line.
                const ssize_t n = ::read(outputFd, buffer.data(), buffer.size());
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (n <= 0) outputOpen = false;
                // An empty view tells the handler that the output has ended, through end of file
                // or a read error. The view points into the local buffer, so it is valid during
                // the call alone.
                onData(std::string_view(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
                // Polling again before looking at the pidfd means the exit is reported on a pass
                // where no output was ready.
                continue;
            }
            if (running && fds[1].revents != 0) {
                running = false;
                onExit();
            }
        }
    }
};

SystemNettopProcessTransport::SystemNettopProcessTransport(std::string toolPath,
                                                           std::vector<std::string> nettopArguments,
                                                           std::optional<Environment> environment,
                                                           TerminationRunner runTermination, const Clock& clock)
    : toolPath_(std::move(toolPath)),
      nettopArguments_(std::move(nettopArguments)),
      environment_(std::move(environment)),
      runTermination_(std::move(runTermination)),
      clock_(clock) {}

// Stopping leaves the thread joined or detached; destroying a joinable std::thread would terminate
// the program.
SystemNettopProcessTransport::~SystemNettopProcessTransport() {
    stop();
}

std::unique_ptr<SystemNettopProcessTransport> SystemNettopProcessTransport::makeDefault() {
    return std::make_unique<SystemNettopProcessTransport>(installedToolPath(), defaultNettopArguments());
}

// For a program at /opt/app/bin/main this gives /opt/app/bin/pelorix-nettop. If the link cannot be
// read there is no slash to find, and the path becomes ./pelorix-nettop.
std::string SystemNettopProcessTransport::installedToolPath() {
    const auto self = readLink("/proc/self/exe").value_or("");
    const auto slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/pelorix-nettop";
}

const std::vector<std::string>& SystemNettopProcessTransport::defaultNettopArguments() {
    static const std::vector<std::string> arguments{"-P", "-L",       "0",  "-d", "-x", "-n",
                                                    "-t", "external", "-s", "1",  "-J", "bytes_in,bytes_out"};
    return arguments;
}

// Nothing joins this thread, so the job must own or outlive all it uses.
SystemNettopProcessTransport::TerminationRunner SystemNettopProcessTransport::detachedThread() {
    return [](std::function<void()> job) { std::thread(withAlternateSignalStack(std::move(job))).detach(); };
}

std::optional<NettopLaunchError> SystemNettopProcessTransport::start(DataHandler onData, ExitHandler onExit) {
    // Also needed for the thread: assigning a new one to a joinable `watcher_` would terminate the
    // program.
    stop();
    // stdbuf would start and then fail to find a missing tool; saying so here is clearer.
    if (::access(toolPath_.c_str(), X_OK) != 0) return NettopLaunchError{errno, "access " + toolPath_};

    // The session owns the reading end and the eventfd from the moment they are stored, so early
    // returns close them through its destructor. The writing end is a local and must be closed by
    // hand on each path.
    auto session = std::make_shared<Session>();
    session->onData = std::move(onData);
    session->onExit = std::move(onExit);
    std::array<int, 2> pipeFds{-1, -1};
    if (::pipe2(pipeFds.data(), O_CLOEXEC) != 0) return NettopLaunchError{errno, "pipe2"};
    session->outputFd = pipeFds[0];
    int writeFd = pipeFds[1];
    session->wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (session->wakeFd < 0) {
        // Saved first, because closing a descriptor may change errno.
        const int error = errno;
        closeIfOpen(writeFd);
        return NettopLaunchError{error, "eventfd"};
    }

    // The child runs these actions in the order they are added: descriptors 0 to 2 are set up
    // first, then all from 3 up are closed, the original pipe end included.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors some library opened without O_CLOEXEC stay with the program, not the tool.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The tool must see default signal handling whatever this thread blocks or ignores, or it
    // could not be asked to terminate.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGPIPE, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags posix_spawn would ignore both signal sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments{stdbufPath, "-oL", toolPath_};
    arguments.insert(arguments.end(), nettopArguments_.begin(), nettopArguments_.end());
    // `argv` and `envp` point into `arguments` and `environmentTexts`, which must not change until
    // the spawn has returned.
    auto argv = pointers(arguments);
    std::vector<std::string> environmentTexts =
        environment_ ? environmentEntries(*environment_) : std::vector<std::string>{};
    auto envp = pointers(environmentTexts);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno.
    const int spawnError =
        ::posix_spawn(&pid, stdbufPath, &actions, &attributes, argv.data(), environment_ ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeIfOpen(writeFd);  // the child holds its copy; end of output needs ours closed
    if (spawnError != 0) return NettopLaunchError{spawnError, "posix_spawn"};

    session->pid = pid;
    // Through syscall(): the glibc 2.36 header declares pidfd_open without C linkage.
    session->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Stored before the pidfd is checked, so that on failure stop() finds the session and ends the
    // child that is already running.
    session_ = session;
    if (session->pidfd < 0) {
        const int error = errno;
        stop();
        return NettopLaunchError{error, "pidfd_open"};
    }
    // The thread holds the session and not `this`, so a callback may stop or even destroy the
    // transport.
    watcher_ = std::thread(withAlternateSignalStack([session] { session->watch(); }));
    return std::nullopt;
}

void SystemNettopProcessTransport::stop() {
    // Taking the session out makes a repeated stop a no-op.
    auto session = std::move(session_);
    session_.reset();
    if (!session) return;
    // The flag is set before the wake-up, so the woken thread is sure to see it. After the join
    // below no callback runs any more.
    session->stopping = true;
    const std::uint64_t one = 1;
    (void)::write(session->wakeFd, &one, sizeof one);
    if (watcher_.joinable()) {
        // Stopped from one of its own callbacks: that thread returns by itself after it.
        if (watcher_.get_id() == std::this_thread::get_id()) {
            watcher_.detach();
        } else {
            watcher_.join();
        }
    }
    // The job keeps the session, and so the pidfd, alive. The clock is captured as a reference to
    // the clock itself, so the job does not depend on the transport.
    runTermination_([session, &clock = clock_] {
        SystemChildControl child(session->pid, session->pidfd);
        stopChildGracefully(child, clock);
    });
}

}  // namespace pelorix::platform

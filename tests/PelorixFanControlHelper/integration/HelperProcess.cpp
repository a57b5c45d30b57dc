/*
 * Starts the helper as a child process with a listening socket handed over, and talks to it as a
 * client. HelperProcess writes the control file and binds the socket before it forks, so clients
 * can connect even while the start is deferred; afterwards it steers the child by replacing that
 * file and follows it with waitpid. TestClient encodes requests onto the socket and feeds the
 * bytes that come back into a frame assembler, from which receive takes replies one at a time. The
 * waiting functions share one pattern: a steady-clock deadline, checked again on each pass.
 */
#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace pelorix::helper::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves the last byte of the zeroed array alone, so the path stays terminated; a longer path
    // is cut.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// The child may only use async-signal-safe calls between fork and exec.
void writeDecimal(char* out, pid_t value) {
    char digits[16];
    int count = 0;
    // Digits come out lowest first: 407 is stored as 7, 0, 4, and the second loop copies them
    // backwards. The do-while makes zero yield one digit.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
}

}  // namespace

bool waitUntil(const std::function<bool()>& predicate, std::chrono::seconds bound) {
    const auto deadline = Clock::now() + bound;
    // The predicate is tried before the clock, so it runs at least once even with a bound of zero.
    while (!predicate()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProgramRun runProgram(const std::vector<std::string>& argvStrings) {
    int pipeFDs[2];
    if (pipe2(pipeFDs, O_CLOEXEC) != 0) return {};
    std::vector<std::string> arguments = argvStrings;
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFDs[1], STDOUT_FILENO);
        dup2(pipeFDs[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipeFDs[1]);
    ProgramRun run;
    char buffer[4096];
    // Drains the output before waitpid: a program that filled the pipe with nobody reading would
    // block and never exit.
    for (ssize_t n; (n = read(pipeFDs[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFDs[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

HelperProcess::HelperProcess(const std::string& requiredClient, FakeSMCSwitches switches, HelperOptions options)
    : requiredClient_(requiredClient), options_(std::move(options)) {
    socketPath_ = directory_ / "helper.sock";
    controlPath_ = directory_ / "control.json";
    logPath_ = directory_ / "writes.log";
    // Comes before any start, because the helper is given the path of this file in its
    // environment.
    writeControl(switches);

    // Open to every user, like the installed socket; the helper's check decides who is served.
    fs::permissions(directory_.path(), fs::perms(0755));
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socketPath_);
    // The umask limits the mode bind gives the socket file, so chmod sets it explicitly. Once
    // listen succeeds, the kernel queues connections with no helper running yet.
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath_.c_str(), 0666) != 0 || listen(listener_, 64) != 0) {
        throw std::runtime_error("cannot listen on " + socketPath_);
    }
    if (!options_.deferStart) start();
}

void HelperProcess::start() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Drops inherited activation variables, leaving just the ones set below.
        if (std::strncmp(*entry, "LISTEN_", 7) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("LISTEN_FDS=1");
    environment.push_back("PELORIX_FAKE_SMC_CONTROL=" + controlPath_);
    std::vector<char*> envp;
    // Pointers are taken only after the last push_back, since a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (auto& entry : environment) envp.push_back(entry.data());
    // The value must be the child's pid, which is known only after the fork, so the entry is a
    // fixed buffer completed there. "LISTEN_PID=" takes 11 of the 32 bytes, leaving 20 for digits
    // and one for the terminator.
    char listenPID[32] = "LISTEN_PID=";
    envp.push_back(listenPID);
    envp.push_back(nullptr);
    char program[] = PELORIX_FAKE_SMC_HELPER;
    char* const argv[] = {program, nullptr};

    pid_ = fork();
    if (pid_ == 0) {
        writeDecimal(listenPID + std::strlen(listenPID), getpid());
        // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so that
        // case clears the flag by hand. In the other case the copy made at 3 comes without the
        // flag.
        if (listener_ == 3) {
            fcntl(3, F_SETFD, 0);
        } else if (dup2(listener_, 3) != 3) {
            _exit(126);
        }
        execve(program, argv, envp.data());
        _exit(127);
    }
    ::close(listener_);
    // The child has its own copy now; -1 keeps the destructor from closing this number a second
    // time.
    listener_ = -1;
}

HelperProcess::~HelperProcess() {
    // Still open only when the start was deferred and start() never ran.
    if (listener_ >= 0) ::close(listener_);
    if (isRunning()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void HelperProcess::writeControl(FakeSMCSwitches switches) {
    nlohmann::json control{{"requiredClient", requiredClient_},
                           {"writeLog", logPath_},
                           {"refuseWrites", switches.refuseWrites},
                           {"serviceUnavailable", switches.serviceUnavailable},
                           {"activeSessionUsers", options_.activeSessionUsers}};
    // Without a limit the key is left out altogether instead of being written as null.
    if (options_.idleLimit) control["idleLimitMilliseconds"] = options_.idleLimit->count();
    // Renamed into place, so the helper never reads half a file.
    const std::string temporary = controlPath_ + ".new";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename.
    std::ofstream(temporary) << control.dump();
    fs::rename(temporary, controlPath_);
}

void HelperProcess::setSwitches(FakeSMCSwitches switches) {
    writeControl(switches);
}

std::vector<std::string> HelperProcess::writeLog() const {
    std::vector<std::string> lines;
    // A log that does not exist yet reads as no lines.
    std::ifstream in(logPath_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void HelperProcess::terminate() {
    kill(pid_, SIGTERM);
}

// A child can be reaped only once, so the call that finds it ended stores the status, and later
// calls answer from exitStatus_ without another waitpid.
bool HelperProcess::isRunning() {
    if (exitStatus_ || pid_ <= 0) return false;
    int status = 0;
    const pid_t result = waitpid(pid_, &status, WNOHANG);
    if (result == 0) return true;
    // The sign tells the two endings apart: exit(3) is stored as 3, death by SIGKILL (signal 9) as
    // -9.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
}

std::optional<int> HelperProcess::waitForExit(std::chrono::seconds bound) {
    if (!waitUntil([this] { return !isRunning(); }, bound)) return std::nullopt;
    // Nothing is stored for a helper that was never started, and a negative value means a signal
    // ended it.
    if (!exitStatus_ || *exitStatus_ < 0) return std::nullopt;
    return exitStatus_;
}

TestClient::TestClient(const std::string& socketPath) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socketPath);
    // Succeeds as soon as the socket is listening, so a connection alone does not show that the
    // helper runs.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to " + socketPath);
    }
}

TestClient::~TestClient() {
    close();
}

void TestClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TestClient::send(const std::vector<shared::FanControlRequest>& requests) {
    std::vector<std::uint8_t> bytes;
    for (const auto& request : requests) {
        const auto frame = shared::encodeRequest(request);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    // All frames in one write, so the helper sees them together.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

bool TestClient::sendIfOpen(const shared::FanControlRequest& request) {
    const auto frame = shared::encodeRequest(request);
    // With MSG_NOSIGNAL, writing to a closed connection fails with EPIPE; the default SIGPIPE
    // would end the test program.
    return ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

std::optional<shared::FanControlReplyFrame> TestClient::receive(std::chrono::seconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // Frames already assembled are handed out before closed_ is looked at, so replies that
        // arrived ahead of a close are not lost.
        if (auto frame = assembler_.next()) {
            return shared::decodeReply(
                std::span<const std::uint8_t, shared::replyFrameSize>(frame->data(), frame->size()));
        }
        if (closed_) return std::nullopt;
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return std::nullopt;
        pollfd poller{fd_, POLLIN, 0};
        if (poll(&poller, 1, static_cast<int>(remaining.count())) <= 0) continue;
        std::uint8_t buffer[512];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // The end of the stream and a receive error are both recorded as closed; the next pass
            // then returns nothing.
            closed_ = true;
            continue;
        }
        assembler_.append(std::span(buffer, static_cast<std::size_t>(n)));
    }
}

std::optional<shared::FanControlReply> TestClient::call(shared::FanControlMethod method,
                                                        std::initializer_list<std::int64_t> arguments) {
    const std::uint64_t id = nextID_++;
    send({shared::makeRequest(id, method, arguments)});
    const auto reply = receive();
    if (!reply) return std::nullopt;
    // Relies on no earlier reply being unread, since receive returns the oldest one and its id
    // would differ.
    EXPECT_EQ(reply->requestID, id);
    return reply->reply;
}

std::size_t TestClient::sendUnread(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count * shared::requestFrameSize);
    for (std::size_t i = 0; i < count; ++i) {
        const auto frame = shared::encodeRequest(shared::makeRequest(i + 1, shared::FanControlMethod::version, {}));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_DONTWAIT turns a full socket buffer into EAGAIN, so a helper that stops reading
        // cannot block the test here.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd poller{fd_, POLLOUT, 0};
            // Waits up to 2000 ms for room; a timeout falls through to the break.
            if (poll(&poller, 1, 2000) == 1) continue;
        }
        break;
    }
    // Integer division leaves out a frame that was cut short: two and a half frames sent count as
    // 2.
    return sent / shared::requestFrameSize;
}

bool TestClient::closedByHelper(std::chrono::seconds bound) {
    // Reads replies away until receive has nothing more, after which closed_ tells a closed
    // connection from a timeout. The bound starts afresh with each reply.
    while (receive(bound)) {
    }
    return closed_;
}

}  // namespace pelorix::helper::testing

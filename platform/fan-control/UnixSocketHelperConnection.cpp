#include "platform/fan-control/UnixSocketHelperConnection.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/AlternateSignalStack.h"
#include "shared/PeerCredentials.h"

namespace pelorix::platform {

namespace {

using namespace std::chrono_literals;

// Connects without blocking; while the listen backlog is full (EAGAIN) it tries again every
// millisecond until helperConnectPatience has passed or closing is set. -1 on failure.
int connectTo(const std::string& path, const std::atomic<bool>& closing) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + helperConnectPatience;
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN || closing || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(1ms);
    }
    close(fd);
    return -1;
}

class UnixSocketHelperConnection final : public HelperConnection {
public:
    UnixSocketHelperConnection(MainQueue& mainQueue, std::string path, uid_t requiredPeerUser,
                               HelperConnectionEvents events)
        : thread_(withAlternateSignalStack(
              [this, &mainQueue, path = std::move(path), requiredPeerUser, events = std::move(events)] {
                  run(mainQueue, path, requiredPeerUser, events);
              })) {}

    ~UnixSocketHelperConnection() override { close(); }

    bool send(const shared::FanControlRequest& request) override {
        const auto frame = shared::encodeRequest(request);
        std::lock_guard guard(lock_);
        if (failed_) return false;
        if (fd_ < 0) {
            // Still connecting: written once the peer has passed its check.
            waiting_.insert(waiting_.end(), frame.begin(), frame.end());
            return true;
        }
        const ssize_t written = ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return written == static_cast<ssize_t>(frame.size());
    }

    void close() override {
        if (!thread_.joinable()) return;
        closing_ = true;
        {
            // Wakes the thread out of its wait for replies.
            std::lock_guard guard(lock_);
            if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
        }
        thread_.join();
        std::lock_guard guard(lock_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        failed_ = true;
    }

private:
    void run(MainQueue& mainQueue, const std::string& path, uid_t requiredPeerUser,
             const HelperConnectionEvents& events) {
        if (const int fd = connect(path, requiredPeerUser); fd >= 0) readReplies(fd, mainQueue, events);
        if (!closing_) mainQueue.post([events] { events.ended(); });
    }

    // Connects, checks the peer and writes what waits; the descriptor, or -1 when the connection
    // did not come up.
    int connect(const std::string& path, uid_t requiredPeerUser) {
        const int fd = connectTo(path, closing_);
        bool trusted = false;
        if (fd >= 0) {
            const shared::PeerCheckResult peer = shared::readPeerCredentials(fd);
            trusted = peer.accepted() && peer.peer.uid == requiredPeerUser;
        }
        std::lock_guard guard(lock_);
        if (!trusted || closing_) {
            if (fd >= 0) ::close(fd);
            failed_ = true;
            waiting_.clear();
            return -1;
        }
        fd_ = fd;
        // A fresh socket takes these few frames whole; if it cannot, the helper is gone and the
        // reader sees the end.
        const ssize_t written = ::send(fd_, waiting_.data(), waiting_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (!waiting_.empty() && written != static_cast<ssize_t>(waiting_.size())) shutdown(fd_, SHUT_RDWR);
        waiting_.clear();
        return fd;
    }

    // Until the helper ends the connection or close() shuts it down.
    void readReplies(int fd, MainQueue& mainQueue, const HelperConnectionEvents& events) {
        shared::FrameAssembler assembler(shared::replyFrameSize);
        std::array<std::uint8_t, 512> buffer{};
        for (;;) {
            pollfd watch{fd, POLLIN, 0};
            if (poll(&watch, 1, -1) < 0 && errno == EINTR) continue;
            const ssize_t count = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (count <= 0 || closing_) break;
            assembler.append(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
            while (auto frame = assembler.next()) {
                const auto reply = shared::decodeReply(
                    std::span<const std::uint8_t, shared::replyFrameSize>(frame->data(), frame->size()));
                mainQueue.post([events, reply] { events.reply(reply); });
            }
        }
    }

    std::mutex lock_;
    int fd_ = -1;                        // under lock_; set once the peer passed its check
    std::vector<std::uint8_t> waiting_;  // under lock_; frames sent while connecting
    bool failed_ = false;                // under lock_; the connection never came up, or was closed
    std::atomic<bool> closing_{false};
    std::thread thread_;  // last: it starts with every other member in place
};

}  // namespace

HelperConnector unixSocketHelperConnector(MainQueue& mainQueue, std::string socketPath, uid_t requiredPeerUser) {
    return [&mainQueue, socketPath = std::move(socketPath),
            requiredPeerUser](HelperConnectionEvents events) -> std::unique_ptr<HelperConnection> {
        return std::make_unique<UnixSocketHelperConnection>(mainQueue, socketPath, requiredPeerUser, std::move(events));
    };
}

}  // namespace pelorix::platform

#include "platform/fan-control/UnixSocketHelperConnection.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "shared/PeerCredentials.h"

namespace pelorix::platform {

namespace {

// Connects without waiting; -1 on any failure (a full backlog included).
int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class UnixSocketHelperConnection final : public HelperConnection {
public:
    UnixSocketHelperConnection(MainQueue& mainQueue, int fd, HelperConnectionEvents events)
        : fd_(fd), reader_([this, &mainQueue, events = std::move(events)] { readReplies(mainQueue, events); }) {}

    ~UnixSocketHelperConnection() override { close(); }

    bool send(const shared::FanControlRequest& request) override {
        if (fd_ < 0) return false;
        const auto frame = shared::encodeRequest(request);
        const ssize_t written = ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return written == static_cast<ssize_t>(frame.size());
    }

    void close() override {
        if (fd_ < 0) return;
        closing_ = true;
        // Wakes the reader out of its blocking receive.
        shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
        fd_ = -1;
    }

private:
    void readReplies(MainQueue& mainQueue, const HelperConnectionEvents& events) {
        shared::FrameAssembler assembler(shared::replyFrameSize);
        std::array<std::uint8_t, 512> buffer{};
        for (;;) {
            pollfd watch{fd_, POLLIN, 0};
            if (poll(&watch, 1, -1) < 0 && errno == EINTR) continue;
            const ssize_t count = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (count <= 0 || closing_) break;
            assembler.append(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
            while (auto frame = assembler.next()) {
                const auto reply = shared::decodeReply(
                    std::span<const std::uint8_t, shared::replyFrameSize>(frame->data(), frame->size()));
                mainQueue.post([events, reply] { events.reply(reply); });
            }
        }
        if (!closing_) mainQueue.post([events] { events.ended(); });
    }

    int fd_;
    std::atomic<bool> closing_{false};
    std::thread reader_;
};

// A connection that never came up: every send fails and it reports its end once.
class FailedHelperConnection final : public HelperConnection {
public:
    bool send(const shared::FanControlRequest&) override { return false; }
    void close() override {}
};

}  // namespace

HelperConnector unixSocketHelperConnector(MainQueue& mainQueue, std::string socketPath, uid_t requiredPeerUser) {
    return [&mainQueue, socketPath = std::move(socketPath),
            requiredPeerUser](HelperConnectionEvents events) -> std::unique_ptr<HelperConnection> {
        const int fd = connectTo(socketPath);
        bool trusted = false;
        if (fd >= 0) {
            const shared::PeerCheckResult peer = shared::readPeerCredentials(fd);
            trusted = peer.accepted() && peer.peer.uid == requiredPeerUser;
        }
        if (!trusted) {
            if (fd >= 0) ::close(fd);
            mainQueue.post([ended = events.ended] { ended(); });
            return std::make_unique<FailedHelperConnection>();
        }
        return std::make_unique<UnixSocketHelperConnection>(mainQueue, fd, std::move(events));
    };
}

}  // namespace pelorix::platform

#include "PelorixFanControlHelper/ClientConnectionServer.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include "PelorixFanControlHelper/HelperSystemError.h"
#include "shared/PeerCredentials.h"

namespace pelorix::helper {
SocketClientConnection::~SocketClientConnection() {
    close(fd_);
}

void SocketClientConnection::send(const shared::FanControlReplyFrame& reply) {
    const auto frame = shared::encodeReply(reply);
    std::lock_guard guard(sendLock_);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A client that is gone cannot be answered; its departure is handled on the reading side.
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void SocketClientConnection::invalidate() {
    shutdown(fd_, SHUT_RDWR);
}

ClientConnectionServer::ClientConnectionServer(int listeningFD, FanControlService& service,
                                               std::string requiredExecutable)
    : listeningFD_(listeningFD), service_(service), requiredExecutable_(std::move(requiredExecutable)) {
    try {
        epollFD_ = checkedSystemCall(epoll_create1(EPOLL_CLOEXEC), "epoll_create1");
        stopFD_ = checkedSystemCall(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
        const int flags = checkedSystemCall(fcntl(listeningFD_, F_GETFL), "fcntl");
        checkedSystemCall(fcntl(listeningFD_, F_SETFL, flags | O_NONBLOCK), "fcntl");
        watchReadable(epollFD_, listeningFD_);
        watchReadable(epollFD_, stopFD_);
    } catch (...) {
        if (stopFD_ >= 0) close(stopFD_);
        if (epollFD_ >= 0) close(epollFD_);
        throw;
    }
}

ClientConnectionServer::~ClientConnectionServer() {
    stop();
    close(stopFD_);
    close(epollFD_);
}

void ClientConnectionServer::start() {
    thread_ = std::thread([this] { run(); });
}

void ClientConnectionServer::stop() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stopFD_, &one, sizeof one);
    thread_.join();
}

void ClientConnectionServer::run() {
    std::array<epoll_event, 4> events{};
    for (;;) {
        const int count = epoll_wait(epollFD_, events.data(), static_cast<int>(events.size()), -1);
        if (count < 0) {
            if (errno == EINTR) continue;
            syslog(LOG_ERR, "epoll_wait on the client socket failed: %m");
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == stopFD_) return;
            if (fd == listeningFD_) {
                acceptClients();
            } else if (client_ && fd == client_->fd()) {
                readClient();
            }
        }
    }
}

void ClientConnectionServer::acceptClients() {
    for (;;) {
        const int fd = accept4(listeningFD_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
                syslog(LOG_WARNING, "accept failed: %m");
            }
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        auto connection = std::make_shared<SocketClientConnection>(fd);
        // Checked before a single byte is read: only the installed application may drive a root
        // daemon that controls the fans.
        const shared::PeerCheckResult check = shared::checkApplicationPeer(fd, requiredExecutable_);
        if (!check.accepted()) {
            syslog(LOG_WARNING, "refused client pid %d uid %u: %s (errno %d)", static_cast<int>(check.peer.pid),
                   static_cast<unsigned>(check.peer.uid), shared::describe(check.verdict), check.errnoCode);
            continue;
        }
        if (!service_.acceptConnection(connection)) continue;  // one client per helper life
        client_ = std::move(connection);
        watchReadable(epollFD_, fd);
    }
}

void ClientConnectionServer::readClient() {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const ssize_t n = recv(client_->fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            endClient();
            return;
        }
        assembler_.append(std::span(buffer.data(), static_cast<std::size_t>(n)));
        while (auto frame = assembler_.next()) {
            const auto request = shared::decodeRequest(
                std::span<const std::uint8_t, shared::requestFrameSize>(frame->data(), shared::requestFrameSize));
            if (!request) {
                // Only a broken client sends such a frame; treat it like a client that left.
                syslog(LOG_WARNING, "malformed request; dropping the client");
                endClient();
                return;
            }
            shared::dispatchRequest(*request, service_, [connection = client_](shared::FanControlReplyFrame reply) {
                connection->send(reply);
            });
        }
    }
}

void ClientConnectionServer::endClient() {
    epoll_ctl(epollFD_, EPOLL_CTL_DEL, client_->fd(), nullptr);
    client_->invalidate();
    client_.reset();
    service_.connectionInvalidated();
}

}  // namespace pelorix::helper

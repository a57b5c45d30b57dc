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
namespace {

// A connect-and-close flood leaves connections whose peer is already gone; they cannot be
// served, so they are closed without the admission check or a log line.
bool peerHasLeft(int fd) {
    char byte;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

SocketClientConnection::~SocketClientConnection() {
    close(fd_);
}

void SocketClientConnection::send(const shared::FanControlReplyFrame& reply) {
    const auto frame = shared::encodeReply(reply);
    std::lock_guard guard(lock_);
    if (cutOff_) return;
    waiting_.insert(waiting_.end(), frame.begin(), frame.end());
    writeWaiting();
    if (waiting_.size() > maximumQueuedReplies * shared::replyFrameSize) {
        syslog(LOG_WARNING, "the client does not read its replies; dropping it");
        cutOff_ = true;
        waiting_.clear();
        shutdown(fd_, SHUT_RDWR);
        return;
    }
    watchWritable(!waiting_.empty());
}

void SocketClientConnection::writeWaiting() {
    std::size_t written = 0;
    while (written < waiting_.size()) {
        const ssize_t n =
            ::send(fd_, waiting_.data() + written, waiting_.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A client that is gone cannot be answered; its departure is handled on the reading side.
        written = waiting_.size();
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(written));
}

void SocketClientConnection::watchWritable(bool writable) {
    if (writable == watchingWritable_ || epollFD_ < 0) return;
    epoll_event event{};
    event.events = EPOLLIN | (writable ? EPOLLOUT : 0u);
    event.data.fd = fd_;
    if (epoll_ctl(epollFD_, EPOLL_CTL_MOD, fd_, &event) == 0) watchingWritable_ = writable;
}

void SocketClientConnection::flush() {
    std::lock_guard guard(lock_);
    writeWaiting();
    watchWritable(!waiting_.empty());
}

void SocketClientConnection::invalidate() {
    shutdown(fd_, SHUT_RDWR);
}

bool SocketClientConnection::isCutOff() const {
    std::lock_guard guard(lock_);
    return cutOff_;
}

void SocketClientConnection::detach() {
    std::lock_guard guard(lock_);
    cutOff_ = true;
    epollFD_ = -1;
    waiting_.clear();
}

ClientConnectionServer::ClientConnectionServer(int listeningFD, FanControlService& service, ClientAdmission admission,
                                               HelperClock& clock)
    : listeningFD_(listeningFD),
      service_(service),
      admission_(std::move(admission)),
      refusals_(clock, [](const std::string& line) { syslog(LOG_WARNING, "%s", line.c_str()); }) {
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
        const int timeout = client_ ? static_cast<int>(idleCheckInterval.count()) : -1;
        const int count = epoll_wait(epollFD_, events.data(), static_cast<int>(events.size()), timeout);
        if (count < 0) {
            if (errno == EINTR) continue;
            syslog(LOG_ERR, "epoll_wait on the client socket failed: %m");
            return;
        }
        for (int i = 0; i < count; ++i) {
            const epoll_event& event = events[static_cast<std::size_t>(i)];
            if (event.data.fd == stopFD_) {
                // The helper is ending: the client learns it at once instead of waiting on a
                // socket nobody reads.
                if (client_) client_->invalidate();
                return;
            }
            if (event.data.fd == listeningFD_) {
                if (!clientHasEnded_) acceptClients();
            } else if (client_ && event.data.fd == client_->fd()) {
                if ((event.events & EPOLLOUT) != 0) client_->flush();
                if ((event.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) readClient();
            }
        }
        if (client_ && service_.closeIfIdle()) closeIdleClient();
    }
}

void ClientConnectionServer::acceptClients() {
    // A bounded batch per turn; the listening socket stays readable, so the rest follow after
    // the served client has had its turn.
    for (int accepted = 0; accepted < acceptsPerTurn; ++accepted) {
        const int fd = accept4(listeningFD_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) syslog(LOG_WARNING, "accept failed: %m");
            return;
        }
        admit(fd);
    }
}

void ClientConnectionServer::admit(int fd) {
    if (peerHasLeft(fd)) {
        close(fd);
        return;
    }
    // Checked before a single byte is read: only the installed application, run by root or by the
    // user at the machine, may drive a root daemon that controls the fans.
    const shared::PeerCheckResult check =
        shared::checkApplicationPeer(fd, admission_.requiredExecutable, [this](const shared::PeerCredentials& peer) {
            return admission_.sessions->hasActiveLocalSession(peer.pid, peer.uid);
        });
    if (!check.accepted()) {
        refusals_.refused([&check] {
            return "refused client pid " + std::to_string(check.peer.pid) + " uid " + std::to_string(check.peer.uid) +
                   ": " + shared::describe(check.verdict) + " (errno " + std::to_string(check.errnoCode) + ")";
        });
        close(fd);
        return;
    }
    auto connection = std::make_shared<SocketClientConnection>(fd, epollFD_);
    // One client per helper life; a refused connection closes its descriptor as it goes.
    if (!service_.acceptConnection(connection)) return;
    watchReadable(epollFD_, fd);
    client_ = std::move(connection);
}

void ClientConnectionServer::readClient() {
    std::array<std::uint8_t, 4096> buffer{};
    for (int reads = 0; reads < readsPerTurn; ++reads) {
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
            if (client_->isCutOff()) {
                endClient();
                return;
            }
        }
    }
}

void ClientConnectionServer::closeIdleClient() {
    // Written before the end, so the client reads it first and knows the close for no loss.
    syslog(LOG_NOTICE, "closing a client that controlled no fan for the idle limit");
    client_->send(shared::idleCloseNotice);
    endClient();
}

void ClientConnectionServer::endClient() {
    // One client per helper life: whoever connects from now on is served by the next start.
    clientHasEnded_ = true;
    epoll_ctl(epollFD_, EPOLL_CTL_DEL, listeningFD_, nullptr);
    epoll_ctl(epollFD_, EPOLL_CTL_DEL, client_->fd(), nullptr);
    client_->invalidate();
    client_->detach();
    client_.reset();
    service_.connectionInvalidated();
}

}  // namespace pelorix::helper

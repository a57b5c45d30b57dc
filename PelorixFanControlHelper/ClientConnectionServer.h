#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PelorixFanControlHelper/FanControlService.h"
#include "PelorixFanControlHelper/HelperClock.h"
#include "PelorixFanControlHelper/LoginSessions.h"
#include "PelorixFanControlHelper/RefusalLog.h"
#include "shared/FanControlProtocol.h"

namespace pelorix::helper {

// The accepted client's socket, which never blocks. Replies come from two threads (versions and
// refusals at once from the connection thread, results from the work queue). A reply the socket
// cannot take at once waits in a bounded queue that the connection thread flushes when the socket
// turns writable; a client that lets the queue overflow because it does not read is cut off,
// which releases its fans like any client that leaves. So a client that stops reading stalls
// neither thread. The descriptor stays open until the last reference is gone, so a late reply
// can never land on a reused number.
class SocketClientConnection final : public ClientConnection {
public:
    static constexpr std::size_t maximumQueuedReplies = 256;

    // fd is non-blocking and registered for input in epollFD, which the connection thread waits on.
    SocketClientConnection(int fd, int epollFD) : fd_(fd), epollFD_(epollFD) {}
    ~SocketClientConnection() override;
    SocketClientConnection(const SocketClientConnection&) = delete;
    SocketClientConnection& operator=(const SocketClientConnection&) = delete;

    int fd() const { return fd_; }
    // Any thread.
    void send(const shared::FanControlReplyFrame& reply);
    void invalidate() override;
    bool isCutOff() const;
    // Connection thread: writes what waits, when the socket turned writable.
    void flush();
    // Connection thread, once the client has ended: nothing is written or watched any more.
    void detach();

private:
    void writeWaiting();                // under lock_
    void watchWritable(bool writable);  // under lock_

    const int fd_;
    int epollFD_;
    mutable std::mutex lock_;
    std::vector<std::uint8_t> waiting_;
    bool watchingWritable_ = false;
    bool cutOff_ = false;
};

// Who may be served: the installed application, run by root or by a user with an active local
// session.
struct ClientAdmission {
    std::string requiredExecutable;
    std::shared_ptr<const LoginSessions> sessions;
};

// The connection thread: accepts clients on the listening socket, serves the first one that
// passes the admission check and closes every other connection at once, and hands each request
// to the service. Refusals are logged at a bounded rate, and accepting takes turns with the
// served client, so a flood of connections neither fills the log nor starves the client. Once
// the served client has ended nothing more is accepted: later connections wait in the backlog
// for the helper's next start. While a client is served the thread asks the service every
// idleCheckInterval whether the client is idle, and closes it with the idle-close notice.
class ClientConnectionServer {
public:
    static constexpr int acceptsPerTurn = 32;
    static constexpr int readsPerTurn = 16;
    static constexpr std::chrono::milliseconds idleCheckInterval{250};

    ClientConnectionServer(int listeningFD, FanControlService& service, ClientAdmission admission, HelperClock& clock);
    ~ClientConnectionServer();
    ClientConnectionServer(const ClientConnectionServer&) = delete;
    ClientConnectionServer& operator=(const ClientConnectionServer&) = delete;

    void start();
    // Cuts the served client off, then wakes the thread and joins it; the listening socket stays
    // with its owner.
    void stop();

private:
    void run();
    void acceptClients();
    // Serves fd's client when it passes the admission check, closes fd otherwise.
    void admit(int fd);
    void readClient();
    void closeIdleClient();
    void endClient();

    int listeningFD_;
    FanControlService& service_;
    ClientAdmission admission_;
    RefusalLog refusals_;
    int epollFD_ = -1;
    int stopFD_ = -1;
    std::shared_ptr<SocketClientConnection> client_;
    bool clientHasEnded_ = false;
    shared::FrameAssembler assembler_{shared::requestFrameSize};
    std::thread thread_;
};

}  // namespace pelorix::helper

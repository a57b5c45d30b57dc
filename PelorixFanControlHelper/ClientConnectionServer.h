#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PelorixFanControlHelper/FanControlService.h"
#include "shared/FanControlProtocol.h"

namespace pelorix::helper {

// The accepted client's socket. Replies come from two threads (refusals at once from the
// connection thread, results from the work queue), so sends take a lock. The descriptor stays
// open until the last pending reply is gone, so a late reply can never land on a reused number.
class SocketClientConnection final : public ClientConnection {
public:
    explicit SocketClientConnection(int fd) : fd_(fd) {}
    ~SocketClientConnection() override;
    SocketClientConnection(const SocketClientConnection&) = delete;
    SocketClientConnection& operator=(const SocketClientConnection&) = delete;

    int fd() const { return fd_; }
    void send(const shared::FanControlReplyFrame& reply);
    void invalidate() override;

private:
    int fd_;
    std::mutex sendLock_;
};

// The connection thread: accepts clients on the listening socket, admits only a peer whose
// executable is the installed application, serves the first such peer and closes every other
// connection at once, and hands each request to the service.
class ClientConnectionServer {
public:
    ClientConnectionServer(int listeningFD, FanControlService& service, std::string requiredExecutable);
    ~ClientConnectionServer();
    ClientConnectionServer(const ClientConnectionServer&) = delete;
    ClientConnectionServer& operator=(const ClientConnectionServer&) = delete;

    void start();
    // Wakes the thread and joins it; the listening socket stays with its owner.
    void stop();

private:
    void run();
    void acceptClients();
    void readClient();
    void endClient();

    int listeningFD_;
    FanControlService& service_;
    std::string requiredExecutable_;
    int epollFD_ = -1;
    int stopFD_ = -1;
    std::shared_ptr<SocketClientConnection> client_;
    shared::FrameAssembler assembler_{shared::requestFrameSize};
    std::thread thread_;
};

}  // namespace pelorix::helper

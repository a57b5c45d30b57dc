#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Pelorix/fan-engine/FanControlling.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Reply.h"
#include "platform/fan-control/HelperConnection.h"

namespace pelorix {

// The arguments of one message, unused ones 0.
struct FanControlArguments {
    std::array<std::int64_t, shared::maximumArgumentCount> values{};
};

// The helper's registration with the service manager, as the client reads it before every
// request. Only `enabled` lets a request through.
enum class HelperRegistrationStatus { notRegistered, enabled, requiresApproval, notFound };

// The application's client of the privileged helper: each operation is one protocol message,
// answered within the reply time-out or failed. A time-out or the end of the connection tears
// the connection down, fails every outstanding request and reports the loss once; the next
// request opens a new connection. The helper's close of a client that controls no fan comes with
// its idle-close notice and is no loss: nothing is reported, and requests it had not read go out
// again on a new connection. Main thread only; build it with std::make_shared.
class SystemFanControlClient final : public FanControlling,
                                     public std::enable_shared_from_this<SystemFanControlClient> {
public:
    // Asynchronous because the service manager is asked over the system bus.
    using RegistrationStatusReader = std::function<platform::Task<HelperRegistrationStatus>()>;

    SystemFanControlClient(platform::MainQueue& mainQueue, RegistrationStatusReader registrationStatus,
                           platform::HelperConnector makeConnection,
                           platform::ContinuousDuration replyTimeout = std::chrono::seconds(8));
    ~SystemFanControlClient() override;

    platform::Task<void> hold(std::int64_t fanID, std::int64_t rpm) override;
    platform::Task<std::int64_t> beginCurve(std::int64_t fanID) override;
    platform::Task<void> updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence,
                                     std::int64_t capturedAt, std::int64_t rpm) override;
    platform::Task<void> release(std::int64_t fanID) override;
    platform::Task<void> releaseAll() override;
    void disconnect() override;
    void markControlRequested() override { hasRequestedControl_ = true; }
    void setConnectionLost(std::function<void()> handler) override { connectionLost_ = std::move(handler); }

    bool hasRequestedControl() const { return hasRequestedControl_; }
    bool isConnected() const { return connection_ != nullptr; }
    std::size_t outstandingRequests() const { return pending_.size(); }

    // 0 carried out; 2 releaseFailed; 3 curveExpired; anything else unavailable.
    static std::optional<FanControlFailure> failureForStatus(std::int64_t status);

private:
    struct Pending {
        std::shared_ptr<platform::ReplySender<shared::FanControlReply>> sender;
        platform::MainQueue::TimerId deadline = 0;
        shared::FanControlRequest message;  // sent again when the helper closed without reading it
    };

    platform::Task<shared::FanControlReply> request(shared::FanControlMethod method, FanControlArguments arguments);
    // The release rule while the helper's service is not enabled.
    platform::Task<bool> releaseWithoutService();
    platform::HelperConnection& currentConnection();
    void received(std::uint64_t connectionID, const shared::FanControlReplyFrame& frame);
    void connectionDidEnd(std::uint64_t connectionID);
    // The helper closed the idle connection: drop it quietly, send what waits on a new one.
    void connectionClosedWhileIdle();
    void finish(std::uint64_t requestID, std::optional<shared::FanControlReply> reply, FanControlFailure failure);
    void tearDown(bool notify, FanControlFailure failure);

    platform::MainQueue& queue_;
    RegistrationStatusReader registrationStatus_;
    platform::HelperConnector makeConnection_;
    platform::ContinuousDuration replyTimeout_;
    std::function<void()> connectionLost_;
    std::unique_ptr<platform::HelperConnection> connection_;
    std::optional<std::uint64_t> connectionID_;
    std::uint64_t nextConnectionID_ = 1;
    std::uint64_t nextRequestID_ = 1;
    std::map<std::uint64_t, Pending> pending_;
    bool hasRequestedControl_ = false;
    // Lets the connection's handlers and the time-outs tell whether the client still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelorix

/*
 * Turns each fan operation into a numbered message and suspends the caller until that number is
 * resolved. request() enters the caller in pending_; finish() removes one entry and tearDown()
 * removes them all, and removal comes before the answer, so a caller is resolved once. Connections
 * carry numbers too, which lets events from a replaced one be told apart. hasRequestedControl_
 * records that a fan may be held, and decides what a release means while the service is not
 * enabled.
 */
#include "Pelorix/fan-engine/SystemFanControlClient.h"

#include <vector>

namespace pelorix {

using shared::FanControlMethod;
using shared::FanControlReply;

// The main queue is kept by reference and must outlive the client, whose destructor still cancels
// timers on it.
SystemFanControlClient::SystemFanControlClient(platform::MainQueue& mainQueue,
                                               RegistrationStatusReader registrationStatus,
                                               platform::HelperConnector makeConnection,
                                               platform::ContinuousDuration replyTimeout)
    : queue_(mainQueue),
      registrationStatus_(std::move(registrationStatus)),
      makeConnection_(std::move(makeConnection)),
      replyTimeout_(replyTimeout) {}

SystemFanControlClient::~SystemFanControlClient() {
    for (auto& [id, pending] : pending_) queue_.cancel(pending.deadline);
    if (connection_) connection_->close();
}

// An unknown status such as 7 becomes a failure, so it can't pass for success.
std::optional<FanControlFailure> SystemFanControlClient::failureForStatus(std::int64_t status) {
    switch (status) {
        case 0: return std::nullopt;
        case 2: return FanControlFailure::releaseFailed;
        case 3: return FanControlFailure::curveExpired;
        default: return FanControlFailure::unavailable;
    }
}

namespace {

void throwForStatus(std::int64_t status) {
    if (auto failure = SystemFanControlClient::failureForStatus(status)) throw FanControlError(*failure);
}

}  // namespace

platform::Task<void> SystemFanControlClient::hold(std::int64_t fanID, std::int64_t rpm) {
    // Set before the message goes out, because the helper may take the fan even if its reply is
    // lost. A failed hold leaves it set.
    hasRequestedControl_ = true;
    const FanControlReply reply = co_await request(FanControlMethod::holdFan, {{fanID, rpm}});
    throwForStatus(reply.first);
}

platform::Task<std::int64_t> SystemFanControlClient::beginCurve(std::int64_t fanID) {
    hasRequestedControl_ = true;
    const FanControlReply reply = co_await request(FanControlMethod::beginCurve, {{fanID}});
    if (reply.first == 0) {
        // The second value is the curve's session, which later updates must carry. Success with a
        // session below 1 is treated as unavailable.
        if (reply.second >= 1) co_return reply.second;
        throw FanControlError(FanControlFailure::unavailable);
    }
    throwForStatus(reply.first);
    co_return 0;
}

// The arguments travel by position alone, so their order must match what the helper expects.
platform::Task<void> SystemFanControlClient::updateCurve(std::int64_t fanID, std::int64_t session,
                                                         std::int64_t sequence, std::int64_t capturedAt,
                                                         std::int64_t rpm) {
    const FanControlReply reply =
        co_await request(FanControlMethod::updateCurve, {{fanID, session, sequence, capturedAt, rpm}});
    throwForStatus(reply.first);
}

// Returns false when the service is enabled and the caller must send the release, true when there
// is nothing to release. With the service not enabled and control requested earlier, it throws,
// since the release can't be confirmed.
platform::Task<bool> SystemFanControlClient::releaseWithoutService() {
    const HelperRegistrationStatus status = co_await registrationStatus_();
    if (status == HelperRegistrationStatus::enabled) co_return false;
    // Nothing can be held without the service, unless an earlier run or request took a fan.
    if (hasRequestedControl_) throw FanControlError(FanControlFailure::releaseFailed);
    co_return true;
}

platform::Task<void> SystemFanControlClient::release(std::int64_t fanID) {
    if (co_await releaseWithoutService()) co_return;
    const FanControlReply reply = co_await request(FanControlMethod::releaseFan, {{fanID}});
    // hasRequestedControl_ stays set here, because other fans may still be held.
    throwForStatus(reply.first);
}

platform::Task<void> SystemFanControlClient::releaseAll() {
    if (co_await releaseWithoutService()) co_return;
    const FanControlReply reply = co_await request(FanControlMethod::releaseAll, {});
    throwForStatus(reply.first);
    // Reached only after the helper has reported success; a failure throws above and keeps the
    // flag.
    hasRequestedControl_ = false;
}

void SystemFanControlClient::disconnect() {
    // Waiting callers still fail with connectionLost, but the loss handler is not called for a
    // deliberate disconnect.
    tearDown(false, FanControlFailure::connectionLost);
}

platform::Task<FanControlReply> SystemFanControlClient::request(FanControlMethod method,
                                                                FanControlArguments arguments) {
    const shared::FanControlRequest message{nextRequestID_++, method, arguments.values};
    // Checked before anything is entered in pending_, so a refusal leaves nothing to clean up.
    if (co_await registrationStatus_() != HelperRegistrationStatus::enabled) {
        throw FanControlError(FanControlFailure::unavailable);
    }
    // Obtained after the registration await; nothing suspends between here and send(), so the
    // reference can't go stale through another request.
    platform::HelperConnection& connection = currentConnection();
    auto [sender, reply] = platform::makeReply<FanControlReply>();
    Pending pending{std::make_shared<platform::ReplySender<FanControlReply>>(std::move(sender)), 0, message};
    const std::uint64_t id = message.requestID;
    // The time-out runs from here, not from the registration check. It tears down the whole
    // connection, so one unanswered request also fails the others.
    pending.deadline = queue_.schedule(queue_.clock().now() + replyTimeout_, [this, alive = std::weak_ptr(alive_)] {
        if (alive.lock()) tearDown(true, FanControlFailure::timedOut);
    });
    // Entered before sending, so that finish() can find the request if the send fails.
    pending_.emplace(id, std::move(pending));
    // A frame that cannot be written fails this request alone; the connection stays.
    if (!connection.send(message)) finish(id, std::nullopt, FanControlFailure::connectionLost);
    try {
        co_return co_await reply.receive();
    } catch (const platform::ReplyAbandoned&) {
        throw FanControlError(FanControlFailure::connectionLost);
    }
}

platform::HelperConnection& SystemFanControlClient::currentConnection() {
    if (connection_) return *connection_;
    // The handlers keep this number. If connection 1 is replaced by 2, a late end of 1 no longer
    // matches connectionID_ and is ignored.
    const std::uint64_t id = nextConnectionID_++;
    std::weak_ptr<bool> alive = alive_;
    platform::HelperConnectionEvents events{
        .reply =
            [this, alive, id](shared::FanControlReplyFrame frame) {
                if (alive.lock()) received(id, frame);
            },
        .ended =
            [this, alive, id] {
                if (alive.lock()) connectionDidEnd(id);
            },
    };
    connection_ = makeConnection_(std::move(events));
    connectionID_ = id;
    return *connection_;
}

void SystemFanControlClient::received(std::uint64_t connectionID, const shared::FanControlReplyFrame& frame) {
    // The notice has a request ID of its own and answers no caller, so it is handled before the
    // lookup in pending_.
    if (frame.requestID == shared::idleCloseNotice.requestID) {
        if (connectionID_ == connectionID) connectionClosedWhileIdle();
        return;
    }
    // A late reply of an old connection still answers its own request when that is waiting.
    finish(frame.requestID, frame.reply, FanControlFailure::unavailable);
}

void SystemFanControlClient::connectionClosedWhileIdle() {
    // Its end follows the notice and finds the connection replaced, so it reports nothing.
    std::unique_ptr<platform::HelperConnection> connection = std::move(connection_);
    connectionID_.reset();
    connection->close();
    // IDs are collected first because finish() erases from pending_ inside the loop.
    std::vector<std::uint64_t> unread;
    for (const auto& [id, pending] : pending_) unread.push_back(id);
    for (const std::uint64_t id : unread) {
        const auto found = pending_.find(id);
        if (found == pending_.end()) continue;
        // The first resend opens the new connection; with nothing waiting, none is opened. Each
        // message keeps its ID and its original deadline: with an 8 s time-out, a request resent
        // after 3 s has 5 s left.
        if (!currentConnection().send(found->second.message))
            finish(id, std::nullopt, FanControlFailure::connectionLost);
    }
}

void SystemFanControlClient::connectionDidEnd(std::uint64_t connectionID) {
    if (connectionID_ != connectionID) return;  // already torn down or replaced
    tearDown(true, FanControlFailure::connectionLost);
}

void SystemFanControlClient::finish(std::uint64_t requestID, std::optional<FanControlReply> reply,
                                    FanControlFailure failure) {
    const auto found = pending_.find(requestID);
    if (found == pending_.end()) return;  // resolved already
    Pending pending = std::move(found->second);
    // Erased before the caller is answered, so whichever comes first of reply, send failure or
    // time-out wins and the rest find nothing.
    pending_.erase(found);
    queue_.cancel(pending.deadline);
    if (reply) {
        pending.sender->send(*reply);
    } else {
        pending.sender->fail(std::make_exception_ptr(FanControlError(failure)));
    }
}

void SystemFanControlClient::tearDown(bool notify, FanControlFailure failure) {
    // Connection and requests are detached before any caller or handler hears of the loss. A new
    // request made in response then gets a fresh connection and isn't failed along with the old
    // ones.
    std::unique_ptr<platform::HelperConnection> connection = std::move(connection_);
    connectionID_.reset();
    std::map<std::uint64_t, Pending> outstanding = std::move(pending_);
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    pending_.clear();
    if (connection) connection->close();
    for (auto& [id, pending] : outstanding) {
        queue_.cancel(pending.deadline);
        pending.sender->fail(std::make_exception_ptr(FanControlError(failure)));
    }
    if (notify && connectionLost_) connectionLost_();
}

}  // namespace pelorix

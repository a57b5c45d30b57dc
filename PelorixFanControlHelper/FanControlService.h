#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "PelorixFanControlHelper/AppleSMCFanControl.h"
#include "PelorixFanControlHelper/FanCurveLeaseController.h"
#include "PelorixFanControlHelper/HelperClock.h"
#include "shared/smc/SMCTransport.h"
#include "PelorixFanControlHelper/WorkQueue.h"
#include "shared/FanControlProtocol.h"

namespace pelorix::helper {

// The accepted client, as far as the service needs it: something it can cut off.
class ClientConnection {
public:
    virtual ~ClientConnection() = default;
    virtual void invalidate() = 0;
};

struct FanControlServiceEnvironment {
    WorkQueue& queue;
    HelperClock& clock;
    smc::SMCOpener openSMC;
    // Ends the helper with status 0. Called on the queue's thread; nothing posted after it runs.
    std::function<void()> exitProcess;
};

// Serves the fan-control protocol to one client. Messages arrive on the connection's thread and
// only pass admission there, under one lock; every lease and SMC action, the expiry tick and the
// termination run on the serial work queue.
class FanControlService final : public shared::FanControlXPC {
public:
    static constexpr std::int64_t maximumPendingOperations = 16;
    // A served client is closed once it has controlled no fan for this long, so that a client
    // holding the helper's one connection cannot lock the application out (a session switched
    // away from, say). Only admitted holds, curve begins and curve updates count as control, so
    // version queries or releases sent now and then do not keep the connection.
    static constexpr std::chrono::seconds defaultIdleLimit{60};

    explicit FanControlService(FanControlServiceEnvironment environment,
                               std::chrono::nanoseconds idleLimit = defaultIdleLimit)
        : environment_(std::move(environment)), idleLimit_(idleLimit) {}

    // True for the first connection only; the helper exits after its one client.
    bool acceptConnection(std::shared_ptr<ClientConnection> connection);

    void version(shared::FanControlReplyHandler reply) override;
    void holdFan(std::int64_t fanID, std::int64_t rpm, shared::FanControlReplyHandler reply) override;
    void beginCurve(std::int64_t fanID, shared::FanControlReplyHandler reply) override;
    void updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence, std::int64_t capturedAt,
                     std::int64_t rpm, shared::FanControlReplyHandler reply) override;
    void releaseFan(std::int64_t fanID, shared::FanControlReplyHandler reply) override;
    void releaseAll(shared::FanControlReplyHandler reply) override;

    // On the connection's thread, when the client goes away.
    void connectionInvalidated();
    // On the connection's thread, which reads the client's requests: true, once, when for the
    // idle limit the client has held no curve lease, no release has been unconfirmed and no
    // hold, curve begin or curve update was admitted, and nothing is pending now. Every reply has
    // then gone out; the caller tells the client and ends it without reading another request.
    bool closeIfIdle();
    // On the work queue's thread.
    void handleTermination();
    void handleExpiryTick();

    std::int64_t pendingOperations() const;

private:
    enum class Scope { oneFan, releaseOfOneFan, releaseOfAllFans };

    struct Operation {
        Scope scope = Scope::oneFan;
        std::int64_t fanID = 0;
        std::int64_t releaseGeneration = 0;
        std::int64_t fanGeneration = 0;
        // Returns the reply's value on success: the session for a begin, 0 otherwise.
        std::function<std::int64_t(FanCurveLeaseController&)> work;
        shared::FanControlReplyHandler reply;

        bool isRelease() const { return scope != Scope::oneFan; }
        std::int64_t releaseKey() const { return scope == Scope::releaseOfAllFans ? -1 : fanID; }
    };

    void submit(Operation operation);
    bool admitOperation(Operation& operation);         // under lock_
    bool isCurrent(const Operation& operation) const;  // under lock_
    void runOperation(const Operation& operation);
    shared::FanControlReply carryOut(const Operation& operation);
    void finish(const Operation& operation);
    void shutDownAndExit();
    // Whether any fan is under a curve lease or may still be held. Work queue only.
    bool controlsAnyFan() const;
    // Releases every fan in the shutting-down state and exits when that succeeds.
    void releaseAllAndExit();

    AppleSMCFanControl& fans();
    FanCurveLeaseController& leases();

    FanControlServiceEnvironment environment_;
    const std::chrono::nanoseconds idleLimit_;

    mutable std::mutex lock_;
    std::shared_ptr<ClientConnection> connection_;
    std::int64_t pendingOperations_ = 0;
    std::set<std::int64_t> pendingReleases_;
    std::int64_t releaseGeneration_ = 0;
    std::map<std::int64_t, std::int64_t> fanReleaseGenerations_;
    // The connection, the last admitted hold, curve begin or curve update, or the last check
    // that found a fan under control.
    std::chrono::nanoseconds lastControlAt_{0};
    bool controlsFans_ = false;  // as the work queue last saw it
    bool closedIdleClient_ = false;

    // Work queue only.
    std::optional<AppleSMCFanControl> fans_;
    std::optional<FanCurveLeaseController> leases_;
};

}  // namespace pelorix::helper

#include "PelorixFanControlHelper/FanControlService.h"

#include <exception>
#include <utility>

#include <syslog.h>

#include "shared/FanControlIdentity.h"

namespace pelorix::helper {
namespace {

using shared::FanControlReply;
using shared::FanControlXPCStatus;
using shared::statusReply;

std::int64_t generationOf(const std::map<std::int64_t, std::int64_t>& generations, std::int64_t fanID) {
    const auto found = generations.find(fanID);
    return found == generations.end() ? 0 : found->second;
}

}  // namespace

bool FanControlService::acceptConnection(std::shared_ptr<ClientConnection> connection) {
    std::lock_guard guard(lock_);
    if (connection_) return false;
    connection_ = std::move(connection);
    lastControlAt_ = environment_.clock.now();
    return true;
}

std::int64_t FanControlService::pendingOperations() const {
    std::lock_guard guard(lock_);
    return pendingOperations_;
}

AppleSMCFanControl& FanControlService::fans() {
    if (!fans_) fans_.emplace(environment_.openSMC, environment_.clock);
    return *fans_;
}

FanCurveLeaseController& FanControlService::leases() {
    if (!leases_) {
        // The actions create the fan control on first use, so an expiry tick without any
        // hardware work never opens the SMC.
        leases_.emplace([this] { return environment_.clock.milliseconds(); },
                        FanCurveLeaseController::Hardware{
                            [this](std::int64_t fanID, std::int64_t rpm) { fans().hold(fanID, rpm); },
                            [this](std::int64_t fanID) { fans().releaseFan(fanID); },
                            [this] { fans().releaseAll(); },
                        });
    }
    return *leases_;
}

void FanControlService::version(shared::FanControlReplyHandler reply) {
    // Answered at once, never queued or counted: it touches no hardware.
    reply({shared::fanControlProtocolVersion, shared::helperBuildNumber()});
}

void FanControlService::holdFan(std::int64_t fanID, std::int64_t rpm, shared::FanControlReplyHandler reply) {
    submit({Scope::oneFan, fanID, 0, 0,
            [fanID, rpm](FanCurveLeaseController& leases) {
                leases.hold(fanID, rpm);
                return std::int64_t{0};
            },
            std::move(reply)});
}

void FanControlService::beginCurve(std::int64_t fanID, shared::FanControlReplyHandler reply) {
    submit({Scope::oneFan, fanID, 0, 0, [fanID](FanCurveLeaseController& leases) { return leases.beginCurve(fanID); },
            std::move(reply)});
}

void FanControlService::updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence,
                                    std::int64_t capturedAt, std::int64_t rpm, shared::FanControlReplyHandler reply) {
    submit({Scope::oneFan, fanID, 0, 0,
            [=](FanCurveLeaseController& leases) {
                leases.updateCurve(fanID, session, sequence, capturedAt, rpm);
                return std::int64_t{0};
            },
            std::move(reply)});
}

void FanControlService::releaseFan(std::int64_t fanID, shared::FanControlReplyHandler reply) {
    submit({Scope::releaseOfOneFan, fanID, 0, 0,
            [fanID](FanCurveLeaseController& leases) {
                leases.release(fanID);
                return std::int64_t{0};
            },
            std::move(reply)});
}

void FanControlService::releaseAll(shared::FanControlReplyHandler reply) {
    submit({Scope::releaseOfAllFans, -1, 0, 0,
            [](FanCurveLeaseController& leases) {
                leases.releaseAll();
                return std::int64_t{0};
            },
            std::move(reply)});
}

void FanControlService::submit(Operation operation) {
    if (operation.scope != Scope::releaseOfAllFans && !FanCurveLeaseController::isValidFanID(operation.fanID)) {
        operation.reply(statusReply(FanControlXPCStatus::failedAndReleased));
        return;
    }
    bool admitted = false;
    {
        std::lock_guard guard(lock_);
        admitted = admitOperation(operation);
    }
    if (!admitted) {
        operation.reply(statusReply(FanControlXPCStatus::notCarriedOut));
        return;
    }
    environment_.queue.post([this, operation = std::move(operation)] { runOperation(operation); });
}

bool FanControlService::admitOperation(Operation& operation) {
    if (operation.isRelease()) {
        // A release supersedes what was admitted before it even when it is itself refused as a
        // duplicate, so the generation grows first.
        if (operation.scope == Scope::releaseOfAllFans) {
            ++releaseGeneration_;
        } else {
            ++fanReleaseGenerations_[operation.fanID];
        }
        if (!pendingReleases_.insert(operation.releaseKey()).second) return false;
    } else if (pendingOperations_ >= maximumPendingOperations) {
        return false;
    }
    ++pendingOperations_;
    if (operation.scope == Scope::oneFan) lastControlAt_ = environment_.clock.now();
    operation.releaseGeneration = releaseGeneration_;
    operation.fanGeneration =
        operation.scope == Scope::releaseOfAllFans ? 0 : generationOf(fanReleaseGenerations_, operation.fanID);
    return true;
}

bool FanControlService::isCurrent(const Operation& operation) const {
    if (releaseGeneration_ != operation.releaseGeneration) return false;
    return operation.scope == Scope::releaseOfAllFans ||
           generationOf(fanReleaseGenerations_, operation.fanID) == operation.fanGeneration;
}

void FanControlService::runOperation(const Operation& operation) {
    bool current = false;
    {
        std::lock_guard guard(lock_);
        current = isCurrent(operation);
    }
    // Releases always run; anything a later release overtook is answered without touching the
    // hardware.
    const FanControlReply reply =
        operation.isRelease() || current ? carryOut(operation) : statusReply(FanControlXPCStatus::notCarriedOut);
    operation.reply(reply);
    finish(operation);
}

FanControlReply FanControlService::carryOut(const Operation& operation) {
    try {
        return statusReply(FanControlXPCStatus::carriedOut, operation.work(leases()));
    } catch (const FanCurveLeaseException& error) {
        if (error.error() == FanCurveLeaseError::expired) return statusReply(FanControlXPCStatus::notCarriedOut);
    } catch (const std::exception&) {
    }
    // Any other failure may have left a fan in an unknown state: give every fan back.
    try {
        leases().releaseAll();
    } catch (const std::exception&) {
        return statusReply(FanControlXPCStatus::releaseFailed);
    }
    return statusReply(FanControlXPCStatus::failedAndReleased);
}

void FanControlService::finish(const Operation& operation) {
    const bool controls = controlsAnyFan();
    std::lock_guard guard(lock_);
    controlsFans_ = controls;
    --pendingOperations_;
    if (operation.isRelease()) pendingReleases_.erase(operation.releaseKey());
}

void FanControlService::releaseAllAndExit() {
    try {
        leases().releaseAll();
    } catch (const std::exception& error) {
        // A helper that never reached the SMC never took a fan from automatic control, so there
        // is nothing to wait for. Otherwise the fans may still be held: stay up, and let the
        // expiry tick retry every 250 ms.
        if (fans_ && fans_->hasOpenedSMC()) {
            syslog(LOG_WARNING, "returning the fans to automatic control failed (%s); retrying", error.what());
            return;
        }
        syslog(LOG_NOTICE, "no SMC was ever opened; nothing to return to automatic control");
    }
    environment_.exitProcess();
}

void FanControlService::handleTermination() {
    shutDownAndExit();
}

void FanControlService::handleExpiryTick() {
    FanCurveLeaseController& controller = leases();
    if (controller.isShuttingDown()) {
        releaseAllAndExit();
        return;
    }
    try {
        controller.expireStaleLeases();
        const bool controls = controlsAnyFan();
        std::lock_guard guard(lock_);
        controlsFans_ = controls;
        return;
    } catch (const std::exception&) {
    }
    std::shared_ptr<ClientConnection> connection;
    {
        std::lock_guard guard(lock_);
        ++releaseGeneration_;
        connection = connection_;
    }
    if (connection) connection->invalidate();
    controller.beginShuttingDown();
    releaseAllAndExit();
}

bool FanControlService::controlsAnyFan() const {
    return leases_ && (!leases_->leases().empty() || leases_->releaseUnconfirmed());
}

bool FanControlService::closeIfIdle() {
    std::lock_guard guard(lock_);
    if (!connection_ || closedIdleClient_) return false;
    const auto now = environment_.clock.now();
    // The idle time starts when control ends. A pending operation only waits for its reply.
    if (controlsFans_) lastControlAt_ = now;
    if (controlsFans_ || pendingOperations_ > 0 || now - lastControlAt_ < idleLimit_) return false;
    closedIdleClient_ = true;
    return true;
}

void FanControlService::connectionInvalidated() {
    {
        std::lock_guard guard(lock_);
        ++releaseGeneration_;
    }
    // Behind everything admitted before the client left: queued releases still run, queued fan
    // operations are answered as superseded.
    environment_.queue.post([this] { shutDownAndExit(); });
}

void FanControlService::shutDownAndExit() {
    leases().beginShuttingDown();
    releaseAllAndExit();
}

}  // namespace pelorix::helper

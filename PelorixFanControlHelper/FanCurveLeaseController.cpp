#include "PelorixFanControlHelper/FanCurveLeaseController.h"

#include <exception>
#include <limits>
#include <vector>

namespace pelorix::helper {
namespace {

FanCurveLeaseException leaseError(FanCurveLeaseError error) {
    return FanCurveLeaseException(error);
}

}  // namespace

const char* describe(FanCurveLeaseError error) {
    switch (error) {
        case FanCurveLeaseError::expired: return "curve lease expired";
        case FanCurveLeaseError::invalidCommand: return "invalid curve command";
        case FanCurveLeaseError::releaseFailed: return "fan release failed";
    }
    return "curve lease error";
}

void FanCurveLeaseController::refuseNewControl() const {
    if (isShuttingDown_) throw leaseError(FanCurveLeaseError::invalidCommand);
    if (releaseUnconfirmed_) throw leaseError(FanCurveLeaseError::releaseFailed);
}

void FanCurveLeaseController::recordFailedRelease() {
    // Until a release of every fan succeeds nobody knows which fans the hardware still holds,
    // so new control is refused.
    releaseUnconfirmed_ = true;
    throw leaseError(FanCurveLeaseError::releaseFailed);
}

std::int64_t FanCurveLeaseController::beginCurve(std::int64_t fanID) {
    refuseNewControl();
    if (!isValidFanID(fanID) || nextSession_ == std::numeric_limits<std::int64_t>::max()) {
        throw leaseError(FanCurveLeaseError::invalidCommand);
    }
    expireStaleLeases();
    ++nextSession_;
    // The hardware is left alone: a replaced session's fan keeps its speed until the new
    // session's first accepted update.
    leases_[fanID] = FanCurveLease{nextSession_, now_() + leaseMilliseconds, -1, -1, std::nullopt};
    return nextSession_;
}

void FanCurveLeaseController::updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence,
                                          std::int64_t capturedAt, std::int64_t rpm) {
    refuseNewControl();
    expireStaleLeases();
    const auto found = leases_.find(fanID);
    if (found == leases_.end()) throw leaseError(FanCurveLeaseError::expired);
    const FanCurveLease lease = found->second;
    if (lease.session != session || lease.sequence >= sequence || lease.capturedAt >= capturedAt) {
        throw leaseError(FanCurveLeaseError::expired);
    }
    const std::int64_t t = now_();
    if (capturedAt < 0 || t < capturedAt || t - capturedAt > oldestSampleMilliseconds) {
        throw leaseError(FanCurveLeaseError::expired);
    }
    if (rpm < minimumRPM || rpm > maximumRPM) throw leaseError(FanCurveLeaseError::invalidCommand);

    const std::int64_t expiresAt = capturedAt + leaseMilliseconds;
    if (!lease.rpm || *lease.rpm != rpm) hardware_.hold(fanID, rpm);
    // Driving the hardware can take long enough for the sample to age out; then the fan goes
    // back rather than running on a stale reading.
    if (now_() >= expiresAt) {
        release(fanID);
        throw leaseError(FanCurveLeaseError::expired);
    }
    leases_[fanID] = FanCurveLease{session, expiresAt, sequence, capturedAt, rpm};
}

void FanCurveLeaseController::hold(std::int64_t fanID, std::int64_t rpm) {
    refuseNewControl();
    leases_.erase(fanID);
    hardware_.hold(fanID, rpm);
}

void FanCurveLeaseController::release(std::int64_t fanID) {
    leases_.erase(fanID);
    try {
        hardware_.release(fanID);
    } catch (const std::exception&) {
        recordFailedRelease();
    }
}

void FanCurveLeaseController::releaseAll() {
    leases_.clear();
    try {
        hardware_.releaseAll();
    } catch (const std::exception&) {
        recordFailedRelease();
    }
    releaseUnconfirmed_ = false;
}

void FanCurveLeaseController::expireStaleLeases() {
    if (releaseUnconfirmed_) {
        releaseAll();
        return;
    }
    std::vector<std::int64_t> expired;
    for (const auto& [fanID, lease] : leases_) {
        if (lease.expiresAt <= now_()) expired.push_back(fanID);
    }
    // A failed release throws: the fans not yet visited keep their leases, and the next sweep
    // releases every fan.
    for (const std::int64_t fanID : expired) release(fanID);
}

}  // namespace pelorix::helper

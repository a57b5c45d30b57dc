#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace pelorix::helper {

enum class FanCurveLeaseError {
    expired,         // the lease is missing, does not match, is out of order, too old, or ran out
    invalidCommand,  // not acceptable now: shutting down, fan id or speed out of range, sessions used up
    releaseFailed,   // a hardware release failed, now or earlier and not yet made good
};

const char* describe(FanCurveLeaseError error);

class FanCurveLeaseException : public std::runtime_error {
public:
    explicit FanCurveLeaseException(FanCurveLeaseError error) : std::runtime_error(describe(error)), error_(error) {}
    FanCurveLeaseError error() const { return error_; }

private:
    FanCurveLeaseError error_;
};

struct FanCurveLease {
    std::int64_t session = 0;
    std::int64_t expiresAt = 0;    // milliseconds of the controller's clock
    std::int64_t sequence = -1;    // of the last accepted update
    std::int64_t capturedAt = -1;  // of the last accepted update's sample
    std::optional<std::int64_t> rpm;

    friend bool operator==(const FanCurveLease&, const FanCurveLease&) = default;
};

// The helper's safety net for temperature curves: each fan's curve holds a lease that every
// accepted update renews to 15 s after its sample was taken; a lease that is not renewed runs
// out and its fan goes back to automatic control. It never touches the hardware itself and has
// no lock: it runs on the helper's work thread only.
class FanCurveLeaseController {
public:
    static constexpr std::int64_t leaseMilliseconds = 15000;
    static constexpr std::int64_t oldestSampleMilliseconds = 14999;
    static constexpr std::int64_t minimumRPM = 1;
    static constexpr std::int64_t maximumRPM = 100000;
    // Fan ids 0 to 9: the SMC names each fan's keys with one digit.
    static constexpr std::uint64_t fanIDLimit = 10;

    static bool isValidFanID(std::int64_t fanID) { return static_cast<std::uint64_t>(fanID) < fanIDLimit; }

    // The hardware actions may throw; their errors are handled as each operation describes.
    struct Hardware {
        std::function<void(std::int64_t fanID, std::int64_t rpm)> hold;
        std::function<void(std::int64_t fanID)> release;
        std::function<void()> releaseAll;
    };

    FanCurveLeaseController(std::function<std::int64_t()> now, Hardware hardware)
        : now_(std::move(now)), hardware_(std::move(hardware)) {}

    std::int64_t beginCurve(std::int64_t fanID);
    void updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence, std::int64_t capturedAt,
                     std::int64_t rpm);
    void hold(std::int64_t fanID, std::int64_t rpm);
    void release(std::int64_t fanID);
    void releaseAll();
    void expireStaleLeases();

    bool isShuttingDown() const { return isShuttingDown_; }
    // Never cleared once set: the helper does not come back from shutting down.
    void beginShuttingDown() { isShuttingDown_ = true; }
    bool releaseUnconfirmed() const { return releaseUnconfirmed_; }
    const std::map<std::int64_t, FanCurveLease>& leases() const { return leases_; }

private:
    void refuseNewControl() const;
    [[noreturn]] void recordFailedRelease();

    std::function<std::int64_t()> now_;
    Hardware hardware_;
    std::map<std::int64_t, FanCurveLease> leases_;
    std::int64_t nextSession_ = 0;
    bool releaseUnconfirmed_ = false;
    bool isShuttingDown_ = false;
};

}  // namespace pelorix::helper

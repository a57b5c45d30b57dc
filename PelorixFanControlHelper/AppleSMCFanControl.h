#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/smc/AppleSMCConnection.h"
#include "PelorixFanControlHelper/HelperClock.h"

namespace pelorix::helper {

// Turns the helper's hardware actions into SMC key writes. It only ever returns fans to
// automatic control: a fixed-speed hold always fails. Used only on the helper's work thread.
class AppleSMCFanControl {
public:
    using Deadline = std::chrono::nanoseconds;  // an instant of the helper clock

    static constexpr std::chrono::seconds oneFanReleaseBudget{2};
    static constexpr std::chrono::seconds allFansReleaseBudget{3};
    static constexpr std::chrono::milliseconds retryPause{50};
    static constexpr int maximumWriteAttempts = 8;

    AppleSMCFanControl(smc::SMCOpener opener, HelperClock& clock) : opener_(std::move(opener)), clock_(clock) {}

    void releaseFan(std::int64_t fanID);
    void releaseAll();
    void hold(std::int64_t fanID, std::int64_t rpm);

    // Whether an SMC connection was ever opened. A helper that never opened one never changed
    // a fan, so it has nothing to give back when it shuts down.
    bool hasOpenedSMC() const { return hasOpenedSMC_; }
    bool isConnected() const { return smc_.has_value(); }

    // Need an open connection (after a release); they throw otherwise.
    std::string modeKey(std::int64_t fanID);
    void writeTarget(std::int64_t fanID, std::int64_t rpm, Deadline deadline);

private:
    void openIfNeeded();
    // These run only once the connection is open.
    int fanCount();
    void writeUInt8(std::string_view key, std::uint8_t value, Deadline deadline);
    void writeWithRetry(std::string_view key, std::span<const std::uint8_t> bytes, Deadline deadline);
    // Writes 0 to "Ftst" when the key exists; read and write errors pass through.
    void clearFanTestMode(Deadline deadline);

    smc::SMCOpener opener_;
    HelperClock& clock_;
    std::optional<smc::AppleSMCConnection> smc_;
    bool hasOpenedSMC_ = false;
};

}  // namespace pelorix::helper

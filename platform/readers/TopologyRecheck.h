#pragma once

#include <chrono>
#include <optional>

#include "platform/Clock.h"

namespace pelorix::platform {

// When to read again the facts that change only with hardware or configuration (processor
// capacities, the list of disks): at first use, at once when the caller saw a sign of change,
// and otherwise at most every `period`, which catches a hot-plug that left no such sign.
class TopologyRecheck {
public:
    static constexpr ContinuousDuration defaultPeriod = std::chrono::seconds(30);

    explicit TopologyRecheck(const Clock& clock, ContinuousDuration period = defaultPeriod)
        : clock_(clock), period_(period) {}

    // True when the facts are due; the caller then reads them, so the period restarts now.
    bool isDue(bool sawChange = false) {
        const auto now = clock_.now();
        if (!sawChange && last_ && now - *last_ < period_ && now >= *last_) return false;
        last_ = now;
        return true;
    }
    void forget() { last_.reset(); }

private:
    const Clock& clock_;
    ContinuousDuration period_;
    std::optional<ContinuousInstant> last_;
};

}  // namespace pelorix::platform

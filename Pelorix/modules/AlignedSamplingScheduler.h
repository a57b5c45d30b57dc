#pragma once

#include "Pelorix/modules/SamplingScheduling.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"

namespace pelorix {

// Waits on the continuous clock until the next whole multiple of the duration that is at least
// half a duration away. Every module sampling at the same interval then wakes on the same ticks:
// the program wakes once per interval for all of them, and their status items repaint together,
// instead of each module waking at its own phase. A run keeps its period too, where waiting a
// full duration after each sample would add the sample's own time to every period. The
// tolerance is not used.
class AlignedSamplingScheduler final : public SamplingScheduling {
public:
    explicit AlignedSamplingScheduler(const platform::Clock& clock) : clock_(clock) {}

    platform::Task<void> sleep(platform::ContinuousDuration duration,
                               std::optional<platform::ContinuousDuration>) override {
        co_await platform::sleepUntil(deadline(clock_.now(), duration));
    }

    static platform::ContinuousInstant deadline(platform::ContinuousInstant now, platform::ContinuousDuration duration) {
        if (duration <= platform::ContinuousDuration::zero()) return now;
        const auto earliest = now.sinceBoot + duration / 2;
        const auto ticks = (earliest + duration - platform::ContinuousDuration(1)) / duration;
        return platform::ContinuousInstant{ticks * duration};
    }

private:
    const platform::Clock& clock_;
};

}  // namespace pelorix

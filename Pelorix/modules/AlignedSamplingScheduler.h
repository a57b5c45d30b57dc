#pragma once

#include <functional>
#include <stop_token>

#include "Pelorix/modules/SamplingScheduling.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/WorkerThreads.h"

namespace pelorix {

// Waits on the continuous clock until the next whole multiple of the duration that is at least
// half a duration away. Every module sampling at the same interval then wakes on the same ticks:
// the program wakes once per interval for all of them, and their status items repaint together,
// instead of each module waking at its own phase. A run keeps its period too, where waiting a
// full duration after each sample would add the sample's own time to every period. The
// tolerance is not used.
//
// Given the worker pool, the wait joins the tick's batch of background work with nothing to run
// (WorkerThreads::startAt): the task resumes in the queue job that hands over that tick's samples,
// just after them, instead of a timer of its own waking the main thread at the tick.
class AlignedSamplingScheduler final : public SamplingScheduling {
public:
    explicit AlignedSamplingScheduler(const platform::Clock& clock, platform::WorkerThreads* workers = nullptr)
        : clock_(clock), workers_(workers) {}

    platform::Task<void> sleep(platform::ContinuousDuration duration,
                               std::optional<platform::ContinuousDuration>) override {
        const auto tick = deadline(clock_.now(), duration);
        if (!workers_) {
            co_await platform::sleepUntil(tick);
            co_return;
        }
        // Bound to a name first: this compiler mishandles lambdas written inside a co_await.
        const std::function<void(std::stop_token)> nothing = [](std::stop_token) {};
        co_await platform::runInBackgroundAt(*workers_, tick, nothing, duration);
    }

    static platform::ContinuousInstant deadline(platform::ContinuousInstant now, platform::ContinuousDuration duration) {
        if (duration <= platform::ContinuousDuration::zero()) return now;
        const auto earliest = now.sinceBoot + duration / 2;
        const auto ticks = (earliest + duration - platform::ContinuousDuration(1)) / duration;
        return platform::ContinuousInstant{ticks * duration};
    }

private:
    const platform::Clock& clock_;
    platform::WorkerThreads* workers_;
};

}  // namespace pelorix

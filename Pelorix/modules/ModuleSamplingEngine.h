#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "Pelorix/modules/ModuleSampler.h"
#include "Pelorix/modules/ModuleSampling.h"
#include "Pelorix/modules/AlignedSamplingScheduler.h"
#include "platform/Background.h"
#include "platform/MainQueue.h"
#include "platform/Sleep.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"

namespace pelorix {

// Runs one module's sampler: each run takes a sample on a low-priority worker, comes back to
// the main thread, publishes it only while the run is still the current one, and takes the next
// sample after the sampler's interval on the queue's continuous clock. By default the next
// sample is taken on the interval's next tick (see AlignedSamplingScheduler), batched with every
// other engine's sample due on that tick (WorkerThreads::startAt); a given scheduler instead
// waits its own way and then samples alone. Runs never overlap: a new run prepares only after the
// previous run finished. start() and stop() run on the main thread.
template <ModuleSampler Sampler>
class ModuleSamplingEngine final : public ModuleSampling<typename Sampler::State> {
public:
    using State = typename Sampler::State;
    using Publish = typename ModuleSampling<State>::Publish;

    ModuleSamplingEngine(Sampler sampler, platform::MainQueue& mainQueue, platform::WorkerThreads& workers,
                         std::shared_ptr<SamplingScheduling> scheduler = nullptr)
        : sampler_(std::move(sampler)), mainQueue_(mainQueue), workers_(workers),
          scheduler_(std::move(scheduler)),
          generation_(std::make_shared<std::uint64_t>(0)) {}

    // A run in progress is not cancelled: it holds the engine's generation only weakly and ends
    // after its next sample.
    ~ModuleSamplingEngine() override = default;
    ModuleSamplingEngine(const ModuleSamplingEngine&) = delete;
    ModuleSamplingEngine& operator=(const ModuleSamplingEngine&) = delete;

    State placeholderState() const override { return Sampler::placeholderState(); }

    void start(Publish publish) override {
        stop();
        auto previous = samplingTask_;
        samplingTask_ = platform::spawn(
            mainQueue_, run(previous, sampler_, scheduler_, generation_, *generation_, std::move(publish), &workers_,
                            &mainQueue_.clock()));
    }

    void stop() override {
        ++*generation_;  // wraps around
        samplingTask_.cancel();
    }

    std::uint64_t runGeneration() const { return *generation_; }

private:
    // A coroutine: everything it needs comes in by value.
    static platform::Task<void> run(platform::TaskHandle previous, Sampler prototype,
                                    std::shared_ptr<SamplingScheduling> scheduler, std::weak_ptr<std::uint64_t> engineGeneration, std::uint64_t generation,
                                    Publish publish, platform::WorkerThreads* workers, const platform::Clock* clock) {
        co_await previous.join();
        const std::stop_token cancellation = co_await platform::currentCancellation();
        if (cancellation.stop_requested()) co_return;

        // The run's own copy; only one worker touches it at a time.
        auto sampler = std::make_shared<Sampler>(std::move(prototype));
        // Named steps: GCC 12 mishandles lambdas created inside a co_await expression.
        const std::function<void(std::stop_token)> prepare = [sampler](std::stop_token) { sampler->prepare(); };
        const std::function<State(std::stop_token)> sample = [sampler](std::stop_token) { return sampler->sample(); };
        const std::function<void(std::stop_token)> finish = [sampler](std::stop_token) { sampler->finish(); };
        co_await platform::runInBackground(*workers, prepare);
        // The first sample is taken at once; later ones on the interval's ticks.
        std::optional<State> state;
        if (!cancellation.stop_requested()) state = co_await platform::runInBackground(*workers, sample);
        while (state && !cancellation.stop_requested()) {
            auto current = engineGeneration.lock();
            // Back on the main thread: stop() and the generation check happen on the same thread.
            if (!current || *current != generation) break;
            publish(*state);
            state.reset();
            try {
                if (scheduler) {
                    co_await scheduler->sleep(Sampler::interval(), std::nullopt);
                    if (cancellation.stop_requested()) break;
                    state = co_await platform::runInBackground(*workers, sample);
                } else {
                    // Every module's sample due on the same tick runs on one worker, and the runs
                    // resume together: one wake-up of the main thread per tick for all of them.
                    const auto deadline = AlignedSamplingScheduler::deadline(clock->now(), Sampler::interval());
                    state = co_await platform::runInBackgroundAt(*workers, deadline, sample, Sampler::interval());
                }
            } catch (const platform::TaskCancelled&) {
            }
        }
        co_await platform::runInBackground(*workers, finish);
    }

    Sampler sampler_;
    platform::MainQueue& mainQueue_;
    platform::WorkerThreads& workers_;
    std::shared_ptr<SamplingScheduling> scheduler_;
    std::shared_ptr<std::uint64_t> generation_;
    platform::TaskHandle samplingTask_;
};

}  // namespace pelorix

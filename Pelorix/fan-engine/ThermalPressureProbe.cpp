#include "Pelorix/fan-engine/ThermalPressureProbe.h"

#include "Pelorix/modules/AlignedSamplingScheduler.h"
#include "platform/Background.h"

namespace pelorix {

namespace {

platform::Task<void> refreshLoop(platform::WorkerThreads* workers, const platform::Clock* clock,
                                 ThermalPressureProbe::Reader reader, std::shared_ptr<bool> underPressure) {
    // Bound to a name first: a lambda written inside the co_await operand has its captures
    // destroyed twice by this compiler.
    std::function<bool(std::stop_token)> read = [reader](std::stop_token) { return reader(); };
    *underPressure = co_await platform::runInBackground(*workers, read);
    for (;;) {
        // On the sampling ticks, so that the read shares the monitors' worker and main-thread
        // wake-ups instead of adding its own every two seconds.
        constexpr platform::ContinuousDuration period = std::chrono::seconds(2);
        const auto deadline = AlignedSamplingScheduler::deadline(clock->now(), period);
        *underPressure = co_await platform::runInBackgroundAt(*workers, deadline, read, period);
    }
}

}  // namespace

ThermalPressureProbe::ThermalPressureProbe(platform::MainQueue& mainQueue, platform::WorkerThreads& workers,
                                           Reader reader)
    : refresh_(platform::spawn(mainQueue, refreshLoop(&workers, &mainQueue.clock(), std::move(reader), underPressure_))) {}

ThermalPressureProbe::~ThermalPressureProbe() {
    refresh_.cancel();
}

}  // namespace pelorix

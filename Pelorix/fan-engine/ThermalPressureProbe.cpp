#include "Pelorix/fan-engine/ThermalPressureProbe.h"

#include "platform/Background.h"
#include "platform/Sleep.h"

namespace pelorix {

namespace {

platform::Task<void> refreshLoop(platform::WorkerThreads* workers, ThermalPressureProbe::Reader reader,
                                 std::shared_ptr<bool> underPressure) {
    for (;;) {
        // Bound to a name first: a lambda written inside the co_await operand has its captures
        // destroyed twice by this compiler.
        std::function<bool(std::stop_token)> read = [reader](std::stop_token) { return reader(); };
        *underPressure = co_await platform::runInBackground(*workers, std::move(read));
        co_await platform::sleepFor(std::chrono::seconds(2));
    }
}

}  // namespace

ThermalPressureProbe::ThermalPressureProbe(platform::MainQueue& mainQueue, platform::WorkerThreads& workers,
                                           Reader reader)
    : refresh_(platform::spawn(mainQueue, refreshLoop(&workers, std::move(reader), underPressure_))) {}

ThermalPressureProbe::~ThermalPressureProbe() {
    refresh_.cancel();
}

}  // namespace pelorix

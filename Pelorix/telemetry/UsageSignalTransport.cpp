#include "Pelorix/telemetry/UsageSignalTransport.h"

#include <cstdint>
#include <random>

#include "platform/Sleep.h"

namespace pelorix {

platform::Task<void> SystemUsageSignalRetryClock::sleep(platform::ContinuousDuration duration) {
    co_await platform::sleepFor(duration);
}

double defaultRetryJitter() {
    // Each main-thread caller draws from its own generator: no state is shared between threads.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    constexpr std::uint64_t steps = std::uint64_t{1} << 53;
    std::uniform_int_distribution<std::uint64_t> distribution(0, steps);
    return 0.75 + 0.5 * static_cast<double>(distribution(generator)) / static_cast<double>(steps);
}

}  // namespace pelorix

// The cost of one process scan (every /proc/[pid]/stat and io read and parsed into counters),
// beside the cost of merely reading the same files: the difference is what parsing adds.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxProcessUsageLoader.h"

namespace {

void processScan(benchmark::State& state) {
    const pelorix::platform::LinuxProcessUsageLoader loader;
    std::size_t processes = 0;
    for (auto _ : state) {
        auto result = loader.load();
        if (const auto* snapshot = std::get_if<pelorix::ProcessUsageSnapshot>(&result)) {
            processes = snapshot->processes.size();
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["processes"] = static_cast<double>(processes);
}

void readingTheSameFiles(benchmark::State& state) {
    using namespace pelorix::platform;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& name : listDirectory("/proc").names) {
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            bytes += readKernelFile("/proc/" + name + "/stat").text.size();
            bytes += readKernelFile("/proc/" + name + "/io").text.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(processScan)->Unit(benchmark::kMillisecond);
BENCHMARK(readingTheSameFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

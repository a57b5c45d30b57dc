// The cost of one full sampling cycle of the measurement readers (processor, memory, volumes
// and disk counters, interfaces) beside the cost of merely reading the same kernel files and
// asking the same system calls. The readers should cost at most about twice that floor.
#include <benchmark/benchmark.h>
#include <sys/statvfs.h>

#include <string>
#include <vector>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "platform/readers/RtnetlinkLinkDump.h"

namespace {

using namespace pelorix::platform;

void BM_SamplingCycle(benchmark::State& state) {
    LinuxCPUSnapshotReader cpu;
    LinuxMemorySnapshotReader memory;
    LinuxDiskSnapshotReader disk;
    LinuxNetworkInterfaceSnapshotReader interfaces;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cpu.read());
        benchmark::DoNotOptimize(memory.read());
        benchmark::DoNotOptimize(disk.read());
        benchmark::DoNotOptimize(interfaces.read());
    }
}
BENCHMARK(BM_SamplingCycle);

void readAll(const std::vector<std::string>& paths) {
    for (const auto& path : paths) benchmark::DoNotOptimize(readKernelFile(path));
}

std::vector<std::string> filesBelow(const std::string& folder, const std::vector<std::string>& leaves) {
    std::vector<std::string> paths;
    for (const auto& name : listDirectory(folder).names) {
        for (const auto& leaf : leaves) paths.push_back(folder + "/" + name + "/" + leaf);
    }
    return paths;
}

// The same files and calls, without parsing or building snapshots.
void BM_SamplingCycleFloor(benchmark::State& state) {
    for (auto _ : state) {
        readAll({"/proc/stat", "/proc/loadavg", "/proc/meminfo", "/proc/pressure/memory", "/proc/self/mountinfo",
                 "/proc/diskstats", "/sys/devices/cpu_core/cpus", "/sys/devices/cpu_atom/cpus"});
        readAll(filesBelow("/sys/devices/system/cpu", {"cpu_capacity"}));
        readAll(filesBelow("/sys/block", {"mm_stat", "hidden", "dev"}));
        readAll(filesBelow("/sys/class/net", {"type", "uevent", "address"}));
        struct statvfs info {};
        benchmark::DoNotOptimize(::statvfs("/", &info));
        benchmark::DoNotOptimize(fetchRtnetlinkLinks());
    }
}
BENCHMARK(BM_SamplingCycleFloor);

}  // namespace

BENCHMARK_MAIN();

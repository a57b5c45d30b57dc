// The running program's per-tick sampling cycle (processor ticks and load, processor cluster
// clocks, memory and pressure, volumes' space, disk counters, interface counters, hardware
// sensors and fans, power supplies, graphics residency and energy counters), called as the
// samplers call the readers, beside two honest floors that read exactly the files that cycle
// reads each tick, ask statvfs of the same volumes and dump the interfaces' counters once (the
// 64-bit statistics dump the interface reader asks for between link changes), without parsing
// anything and without the topology reads (processor capacities, interface facts, the
// block-device walk, the mount table, the lists of chips, supplies, cards and zones) that the
// readers keep between ticks:
// - the plain-read floor opens, reads and closes each file and dumps over a fresh netlink socket;
// - the kept-descriptor floor keeps every file and one netlink socket open, as the readers do,
//   and reads each file from its start to its end with pread: the kernel's own work per tick.
// The cycle should cost at most 1.5 times the kept-descriptor floor.
//
// PELORIX_BENCH_SYS_ROOT points the sensors, power-supply, graphics and energy readers (and
// their floors) at another tree, such as a test fixture, for machines without those devices.
//
// Prints the medians of interleaved rounds and the ratios; not a test, never timed in CI.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "bench/InterleavedRounds.h"
#include "bench/TickReads.h"
#include "platform/readers/HwmonSensorScan.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/LinuxIOReportSnapshotReader.h"
#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "platform/readers/LinuxPowerSupplySource.h"
#include "platform/readers/RtnetlinkLinkDump.h"

namespace {

using namespace pelorix;
using namespace pelorix::platform;

// Open, read to the end, close: what a plain program pays per file.
void readPlainly(const std::string& path) {
    char buffer[16384];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (::read(fd, buffer, sizeof(buffer)) > 0) {
    }
    ::close(fd);
}

// A dump of the interfaces' counters over a fresh socket, only looking for its end.
void dumpCountersPlainly() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return;
    try {
        sendRtnetlinkStatsDumpRequest(fd, 1);
        bench::receiveDump(fd);
    } catch (const LinuxRouteSnapshotError&) {
    }
    ::close(fd);
}

}  // namespace

int main() {
    LinuxCPUSnapshotReader cpu;
    LinuxIOReportSnapshotReader clusterClocks(cpuStatsSelection);
    LinuxMemorySnapshotReader memory;
    LinuxDiskSnapshotReader disk;
    LinuxNetworkInterfaceSnapshotReader interfaces;
    const char* devicesRoot = std::getenv("PELORIX_BENCH_SYS_ROOT");
    const std::string sysRoot = devicesRoot && *devicesRoot ? devicesRoot : "/sys";
    KeptHwmonSensors sensors(sysRoot);
    const LinuxPowerSupplySource powerSupplies(sysRoot);
    LinuxIOReportSnapshotReader graphics(gpuStatsSelection, sysRoot);
    LinuxIOReportSnapshotReader energy(energyModelSelection, sysRoot);

    std::vector<std::string> volumes;
    for (const auto& volume : disk.read().volumes) volumes.push_back(volume.mountPath);
    auto files = bench::processorAndDiskFiles();
    for (auto& file : bench::memoryFiles()) files.push_back(std::move(file));
    const auto deviceFilesFrom = files.size();
    bench::addSensorFiles(sysRoot, files);
    bench::addPowerSupplyFiles(sysRoot, files);
    bench::addGraphicsAndEnergyFiles(sysRoot, files);

    std::size_t sink = 0;
    // What the samplers call each tick: sources a machine lacks answer that as a value.
    auto cycle = [&] {
        sink += cpu.read().coreTicks.size();
        if (auto clocks = clusterClocks.trySnapshot(); clocks.snapshot) sink += clocks.snapshot->channels.size();
        sink += memory.read().installedMemoryBytes & 1;
        auto diskSnapshot = disk.read();
        sink += diskSnapshot.volumes.size() + diskSnapshot.devices.size();
        sink += interfaces.read().size();
        auto scan = sensors.scan();
        sink += scan.temperatures.size() + scan.fans.size() + scan.thermalZones.size();
        sink += powerSupplies.powerSources().value_or(PowerSourceList{}).descriptions.size();
        for (auto* reader : {&graphics, &energy}) {
            if (auto read = reader->trySnapshot(); read.snapshot) sink += read.snapshot->channels.size();
        }
    };
    auto askVolumes = [&] {
        for (const auto& volume : volumes) {
            struct statvfs info {};
            sink += ::statvfs(volume.c_str(), &info) == 0 ? 1 : 0;
        }
    };
    auto plainFloor = [&] {
        for (const auto& file : files) readPlainly(file);
        askVolumes();
        dumpCountersPlainly();
    };
    bench::KeptReads kept(files);
    auto keptFloor = [&] {
        sink += kept.readFiles();
        askVolumes();
        kept.dumpCounters();
    };

    std::cout << "load averages before: " << bench::loadAverages() << "\n"
              << "per-tick files: " << files.size() << " (" << files.size() - deviceFilesFrom
              << " of sensors, power supplies, graphics and energy under " << sysRoot
              << "), volumes: " << volumes.size() << "\n";
    const auto medians = bench::medianSecondsInRounds({cycle, keptFloor, plainFloor}, 15, 200);
    bench::report("per-tick sampling cycle vs the kept-descriptor floor", {medians[0], medians[1]}, 1.5);
    std::cout << "  the kept-descriptor floor vs the plain-read floor: " << bench::fixed(medians[1] * 1e6, 1)
              << " us, plain " << bench::fixed(medians[2] * 1e6, 1) << " us; the cycle is "
              << bench::fixed(medians[0] / medians[2], 2) << "x the plain-read floor\n";
    std::cout << "load averages after: " << bench::loadAverages() << "\n";
    return sink == 0 ? 1 : 0;
}

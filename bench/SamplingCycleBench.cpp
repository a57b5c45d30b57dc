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
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "bench/InterleavedRounds.h"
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

// Receives a dump over `fd` until its end, looking at nothing else.
void receiveDump(int fd) {
    static char buffer[65536];
    for (bool done = false; !done;) {
        ssize_t length = ::recv(fd, buffer, sizeof(buffer), 0);
        if (length <= 0) break;
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, static_cast<unsigned>(length));
             header = NLMSG_NEXT(header, length)) {
            done = done || header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR;
        }
    }
}

// A dump of the interfaces' counters over a fresh socket, only looking for its end.
void dumpCountersPlainly() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return;
    try {
        sendRtnetlinkStatsDumpRequest(fd, 1);
        receiveDump(fd);
    } catch (const LinuxRouteSnapshotError&) {
    }
    ::close(fd);
}

// The kept-descriptor floor: every per-tick file and one netlink socket opened once, each file
// read from its start to the end with pread, each dump over the same socket.
class KeptReads {
public:
    explicit KeptReads(const std::vector<std::string>& files) {
        for (const auto& file : files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) fds_.push_back(fd);
        }
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    }
    ~KeptReads() {
        for (int fd : fds_) ::close(fd);
        if (socket_ >= 0) ::close(socket_);
    }
    KeptReads(const KeptReads&) = delete;
    KeptReads& operator=(const KeptReads&) = delete;

    std::size_t readFiles() {
        std::size_t bytes = 0;
        for (int fd : fds_) {
            off_t offset = 0;
            for (ssize_t count = 0; (count = ::pread(fd, buffer_, sizeof(buffer_), offset)) > 0;) offset += count;
            bytes += static_cast<std::size_t>(offset);
        }
        return bytes;
    }
    void dumpCounters() {
        if (socket_ < 0) return;
        try {
            sendRtnetlinkStatsDumpRequest(socket_, ++sequence_);
            receiveDump(socket_);
        } catch (const LinuxRouteSnapshotError&) {
        }
    }

private:
    std::vector<int> fds_;
    int socket_ = -1;
    std::uint32_t sequence_ = 0;
    char buffer_[65536];
};

// The files the cycle reads each tick on this machine, found once as the readers find them.
std::vector<std::string> perTickFiles() {
    std::vector<std::string> files = {"/proc/stat", "/proc/loadavg", "/proc/meminfo", "/proc/pressure/memory",
                                      "/proc/diskstats"};
    for (const auto& name : listDirectory("/sys/block").names) {
        if (name.compare(0, 4, "zram") == 0) files.push_back("/sys/block/" + name + "/mm_stat");
    }
    const std::string policies = "/sys/devices/system/cpu/cpufreq";
    for (const auto& policy : listDirectory(policies).names) {
        const std::string table = policies + "/" + policy + "/stats/time_in_state";
        if (readKernelFile(table).error != 0) continue;
        files.push_back(table);
        auto related = readTrimmedFile(policies + "/" + policy + "/related_cpus");
        for (auto cpu : parseCPUList(related.value_or("")).value_or(std::vector<std::uint32_t>{})) {
            const std::string idle = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpuidle";
            for (const auto& state : listDirectory(idle).names) files.push_back(idle + "/" + state + "/time");
        }
    }
    return files;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The value files of every chip and of the zones no chip names, as the sensors reader reads them.
void addSensorFiles(const std::string& sysRoot, std::vector<std::string>& files) {
    static const std::regex value("(temp[0-9]+_input|fan[0-9]+_(input|min|max))");
    const std::string chips = sysRoot + "/class/hwmon";
    std::set<std::string> chipNames;
    for (const auto& chip : sorted(listDirectory(chips).names)) {
        auto name = readTrimmedFile(chips + "/" + chip + "/name");
        if (!name || name->empty()) continue;
        chipNames.insert(*name);
        for (const auto& file : sorted(listDirectory(chips + "/" + chip).names)) {
            if (std::regex_match(file, value)) files.push_back(chips + "/" + chip + "/" + file);
        }
    }
    const std::string zones = sysRoot + "/class/thermal";
    for (const auto& zone : listDirectory(zones).names) {
        auto type = readTrimmedFile(zones + "/" + zone + "/type");
        if (zone.compare(0, 12, "thermal_zone") == 0 && type && !type->empty() && !chipNames.contains(*type)) {
            files.push_back(zones + "/" + zone + "/temp");
        }
    }
}

// The files the power-supply reader reads of each supply that has them.
void addPowerSupplyFiles(const std::string& sysRoot, std::vector<std::string>& files) {
    const std::string supplies = sysRoot + "/class/power_supply";
    for (const auto& supply : listDirectory(supplies).names) {
        const std::string folder = supplies + "/" + supply;
        const auto type = readTrimmedFile(folder + "/type").value_or("");
        std::vector<const char*> read;
        if (type == "Mains" || type == "USB" || type == "Wireless") read = {"online"};
        if (type == "Battery") {
            read = {"present",     "energy_now", "energy_full", "power_now",        "charge_now",        "charge_full",
                    "current_now", "capacity",   "status",      "time_to_full_now", "time_to_empty_now", "health"};
        }
        for (const char* name : read) {
            if (pathExists(folder + "/" + name)) files.push_back(folder + "/" + name);
        }
    }
}

// Each card's idle residency and clock, and each energy zone's counter, where readable.
void addGraphicsAndEnergyFiles(const std::string& sysRoot, std::vector<std::string>& files) {
    const std::string cards = sysRoot + "/class/drm";
    for (const auto& card : listDirectory(cards).names) {
        if (!numberedName(card, "card")) continue;
        for (const auto& group : {std::vector<const char*>{"gt/gt0/rc6_residency_ms", "power/rc6_residency_ms",
                                                           "device/tile0/gt0/gtidle/idle_residency_ms"},
                                  std::vector<const char*>{"gt_act_freq_mhz", "gt/gt0/rps_act_freq_mhz",
                                                           "device/tile0/gt0/freq0/act_freq"}}) {
            for (const char* name : group) {
                const std::string path = cards + "/" + card + "/" + name;
                if (readKernelFile(path).error != 0) continue;
                files.push_back(path);
                break;
            }
        }
    }
    const std::string zones = sysRoot + "/class/powercap";
    for (const auto& zone : listDirectory(zones).names) {
        const std::string path = zones + "/" + zone + "/energy_uj";
        if (zone.compare(0, 11, "intel-rapl:") == 0 && readKernelFile(path).error == 0) files.push_back(path);
    }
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
    auto files = perTickFiles();
    const auto deviceFilesFrom = files.size();
    addSensorFiles(sysRoot, files);
    addPowerSupplyFiles(sysRoot, files);
    addGraphicsAndEnergyFiles(sysRoot, files);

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
    KeptReads kept(files);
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

// The running program's per-tick sampling cycle (processor ticks and load, processor cluster
// clocks, memory and pressure, volumes' space, disk counters, interface counters) beside the
// honest floor: a plain program that opens, reads and closes exactly the files that cycle
// reads each tick, asks statvfs of the same volumes and dumps the links over a fresh netlink
// socket, without parsing anything and without the topology reads (processor capacities,
// interface facts, the block-device walk, the mount table) that the readers keep between
// ticks. Kept descriptors should bring the cycle to at most the floor's cost.
//
// Prints the medians of interleaved rounds and their ratio; not a test, never timed in CI.

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "bench/InterleavedRounds.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/LinuxIOReportSnapshotReader.h"
#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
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

// A link dump over a fresh socket, only looking for its end.
void dumpLinksPlainly() {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return;
    try {
        sendRtnetlinkLinkDumpRequest(fd, 1);
    } catch (const LinuxRouteSnapshotError&) {
        ::close(fd);
        return;
    }
    static char buffer[65536];
    for (bool done = false; !done;) {
        ssize_t length = ::recv(fd, buffer, sizeof(buffer), 0);
        if (length <= 0) break;
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, static_cast<unsigned>(length));
             header = NLMSG_NEXT(header, length)) {
            done = done || header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR;
        }
    }
    ::close(fd);
}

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

}  // namespace

int main() {
    LinuxCPUSnapshotReader cpu;
    LinuxIOReportSnapshotReader clusterClocks(cpuStatsSelection);
    LinuxMemorySnapshotReader memory;
    LinuxDiskSnapshotReader disk;
    LinuxNetworkInterfaceSnapshotReader interfaces;

    std::vector<std::string> volumes;
    for (const auto& volume : disk.read().volumes) volumes.push_back(volume.mountPath);
    const auto files = perTickFiles();

    std::size_t sink = 0;
    auto cycle = [&] {
        sink += cpu.read().coreTicks.size();
        try {
            sink += clusterClocks.snapshot().channels.size();
        } catch (const IOReportReaderError&) {
            // no cpufreq statistics here: the floor has none of those files either
        }
        sink += memory.read().installedMemoryBytes & 1;
        auto diskSnapshot = disk.read();
        sink += diskSnapshot.volumes.size() + diskSnapshot.devices.size();
        sink += interfaces.read().size();
    };
    auto floor = [&] {
        for (const auto& file : files) readPlainly(file);
        for (const auto& volume : volumes) {
            struct statvfs info {};
            sink += ::statvfs(volume.c_str(), &info) == 0 ? 1 : 0;
        }
        dumpLinksPlainly();
    };

    std::cout << "load averages before: " << bench::loadAverages() << "\n"
              << "per-tick files: " << files.size() << ", volumes: " << volumes.size() << "\n";
    auto comparison = bench::compareInRounds(cycle, floor, 15, 200);
    bench::report("per-tick sampling cycle vs plain reads", comparison, 1.0);
    std::cout << "load averages after: " << bench::loadAverages() << "\n";
    return sink == 0 ? 1 : 0;
}

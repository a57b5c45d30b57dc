#pragma once

// What the samplers read on each tick, for the benchmarks that set the program beside a plain
// program doing the same: the files the readers keep open, found as the readers find them, and
// a plain reader of them through descriptors kept open, with one kept netlink socket for the
// interfaces' counters.

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/RtnetlinkLinkDump.h"

namespace pelorix::bench {

// Receives a dump over `fd` until its end, looking at nothing else.
inline void receiveDump(int fd) {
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

// Whether the kernel hands out the file's text in records a page at a time, as the readers keep
// it (KernelFileLayout): the disk counters and the mount table; every other file the samplers
// read is one record or a sysfs attribute, made whole for each read.
inline bool comesInRecords(const std::string& file) {
    return file == "/proc/diskstats" || file.ends_with("/mountinfo");
}

// Files and one netlink socket opened once, each file read from its start to the end with pread
// as the readers read it (the kernel's own work per read), each counters dump over the same
// socket.
class KeptReads {
public:
    explicit KeptReads(const std::vector<std::string>& files) {
        for (const auto& file : files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) files_.push_back({fd, comesInRecords(file)});
        }
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    }
    ~KeptReads() {
        for (const auto& file : files_) ::close(file.fd);
        if (socket_ >= 0) ::close(socket_);
    }
    KeptReads(const KeptReads&) = delete;
    KeptReads& operator=(const KeptReads&) = delete;

    std::size_t readFiles() {
        std::size_t bytes = 0;
        for (const auto& file : files_) {
            off_t offset = 0;
            for (ssize_t count = 0; (count = ::pread(file.fd, buffer_, sizeof(buffer_), offset)) > 0;) {
                offset += count;
                if (!file.records && static_cast<std::size_t>(count) < sizeof(buffer_)) break;
            }
            bytes += static_cast<std::size_t>(offset);
        }
        return bytes;
    }
    void dumpCounters() {
        if (socket_ < 0) return;
        try {
            platform::sendRtnetlinkStatsDumpRequest(socket_, ++sequence_);
            receiveDump(socket_);
        } catch (const LinuxRouteSnapshotError&) {
        }
    }

private:
    struct File {
        int fd;
        bool records;
    };
    std::vector<File> files_;
    int socket_ = -1;
    std::uint32_t sequence_ = 0;
    char buffer_[65536];
};

// The files the processor and disk samplers read every second on this machine, found once as
// the readers find them: processor ticks, load, disk counters, cluster clocks.
inline std::vector<std::string> processorAndDiskFiles() {
    std::vector<std::string> files = {"/proc/stat", "/proc/loadavg", "/proc/diskstats"};
    const std::string policies = "/sys/devices/system/cpu/cpufreq";
    for (const auto& policy : platform::listDirectory(policies).names) {
        const std::string table = policies + "/" + policy + "/stats/time_in_state";
        if (platform::readKernelFile(table).error != 0) continue;
        files.push_back(table);
        auto related = platform::readTrimmedFile(policies + "/" + policy + "/related_cpus");
        for (auto cpu : platform::parseCPUList(related.value_or("")).value_or(std::vector<std::uint32_t>{})) {
            const std::string idle = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpuidle";
            for (const auto& state : platform::listDirectory(idle).names) files.push_back(idle + "/" + state + "/time");
        }
    }
    return files;
}

// The files the memory sampler reads every two seconds: meminfo, pressure and zram devices.
inline std::vector<std::string> memoryFiles() {
    std::vector<std::string> files = {"/proc/meminfo", "/proc/pressure/memory"};
    for (const auto& name : platform::listDirectory("/sys/block").names) {
        if (name.compare(0, 4, "zram") == 0) files.push_back("/sys/block/" + name + "/mm_stat");
    }
    return files;
}

inline std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The value files of every chip and of the zones no chip names, as the sensors reader reads them.
inline void addSensorFiles(const std::string& sysRoot, std::vector<std::string>& files) {
    static const std::regex value("(temp[0-9]+_input|fan[0-9]+_(input|min|max))");
    const std::string chips = sysRoot + "/class/hwmon";
    std::set<std::string> chipNames;
    for (const auto& chip : sorted(platform::listDirectory(chips).names)) {
        auto name = platform::readTrimmedFile(chips + "/" + chip + "/name");
        if (!name || name->empty()) continue;
        chipNames.insert(*name);
        for (const auto& file : sorted(platform::listDirectory(chips + "/" + chip).names)) {
            if (std::regex_match(file, value)) files.push_back(chips + "/" + chip + "/" + file);
        }
    }
    const std::string zones = sysRoot + "/class/thermal";
    for (const auto& zone : platform::listDirectory(zones).names) {
        auto type = platform::readTrimmedFile(zones + "/" + zone + "/type");
        if (zone.compare(0, 12, "thermal_zone") == 0 && type && !type->empty() && !chipNames.contains(*type)) {
            files.push_back(zones + "/" + zone + "/temp");
        }
    }
}

// The files the power-supply reader reads of each supply that has them.
inline void addPowerSupplyFiles(const std::string& sysRoot, std::vector<std::string>& files) {
    const std::string supplies = sysRoot + "/class/power_supply";
    for (const auto& supply : platform::listDirectory(supplies).names) {
        const std::string folder = supplies + "/" + supply;
        const auto type = platform::readTrimmedFile(folder + "/type").value_or("");
        std::vector<const char*> read;
        if (type == "Mains" || type == "USB" || type == "Wireless") read = {"online"};
        if (type == "Battery") {
            read = {"present",     "energy_now", "energy_full", "power_now",        "charge_now",        "charge_full",
                    "current_now", "capacity",   "status",      "time_to_full_now", "time_to_empty_now", "health"};
        }
        for (const char* name : read) {
            if (platform::pathExists(folder + "/" + name)) files.push_back(folder + "/" + name);
        }
    }
}

// Each card's idle residency and clock, and each energy zone's counter, where readable.
inline void addGraphicsAndEnergyFiles(const std::string& sysRoot, std::vector<std::string>& files) {
    const std::string cards = sysRoot + "/class/drm";
    for (const auto& card : platform::listDirectory(cards).names) {
        if (!platform::numberedName(card, "card")) continue;
        for (const auto& group : {std::vector<const char*>{"gt/gt0/rc6_residency_ms", "power/rc6_residency_ms",
                                                           "device/tile0/gt0/gtidle/idle_residency_ms"},
                                  std::vector<const char*>{"gt_act_freq_mhz", "gt/gt0/rps_act_freq_mhz",
                                                           "device/tile0/gt0/freq0/act_freq"}}) {
            for (const char* name : group) {
                const std::string path = cards + "/" + card + "/" + name;
                if (platform::readKernelFile(path).error != 0) continue;
                files.push_back(path);
                break;
            }
        }
    }
    const std::string zones = sysRoot + "/class/powercap";
    for (const auto& zone : platform::listDirectory(zones).names) {
        const std::string path = zones + "/" + zone + "/energy_uj";
        if (zone.compare(0, 11, "intel-rapl:") == 0 && platform::readKernelFile(path).error == 0) files.push_back(path);
    }
}

}  // namespace pelorix::bench

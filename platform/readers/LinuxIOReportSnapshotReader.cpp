#include "platform/readers/LinuxIOReportSnapshotReader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/ProcessorCoreTypes.h"

namespace pelorix::platform {

namespace {

constexpr std::uint64_t microsecondsPerTimeInStateUnit = 10'000;  // time_in_state counts 10 ms units

std::string frequencyStateName(std::uint64_t kilohertz) { return std::to_string(kilohertz / 1000) + " MHz"; }

// The cluster name of each processor: from the hybrid core lists, else by capacity.
std::map<std::uint32_t, std::string> clusterNames(const std::string& sysRoot) {
    std::map<std::uint32_t, std::string> names;
    if (auto hybrid = readHybridCoreLists(sysRoot)) {
        for (auto cpu : hybrid->performance) names[cpu] = "PCPU";
        for (auto cpu : hybrid->efficiency) names[cpu] = "ECPU";
        return names;
    }
    const auto capacities = readProcessorCapacities(sysRoot);
    std::set<std::uint64_t> distinct;
    for (const auto& [cpu, capacity] : capacities) distinct.insert(capacity.value_or(0));
    static const std::vector<std::vector<const char*>> namesByTierCount = {
        {}, {"PCPU"}, {"ECPU", "PCPU"}, {"ECPU", "MCPU", "PCPU"}};
    for (const auto& [cpu, capacity] : capacities) {
        auto tier = static_cast<std::size_t>(std::distance(distinct.begin(), distinct.find(capacity.value_or(0))));
        names[cpu] = distinct.size() < namesByTierCount.size() ? namesByTierCount[distinct.size()][tier] : "PCPU";
    }
    return names;
}

std::uint64_t idleMicroseconds(const std::string& sysRoot, std::uint32_t cpu) {
    const std::string idleRoot = sysRoot + "/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpuidle";
    std::uint64_t total = 0;
    for (const auto& state : listDirectory(idleRoot).names) {
        if (numberedName(state, "state")) total += readUnsignedFile(idleRoot + "/" + state + "/time").value_or(0);
    }
    return total;
}

struct ClusterResidency {
    std::map<std::uint64_t, std::uint64_t> microsecondsByKilohertz;  // summed over policies
    std::size_t policies = 0;
    std::set<std::uint32_t> cpus;
};

void addPolicy(const std::string& text, ClusterResidency& cluster) {
    for (auto line : splitLines(text)) {
        auto fields = splitFields(line);
        if (fields.size() != 2) continue;
        auto kilohertz = parseUnsigned(fields[0]);
        auto units = parseUnsigned(fields[1]);
        if (kilohertz && units) cluster.microsecondsByKilohertz[*kilohertz] += *units * microsecondsPerTimeInStateUnit;
    }
    cluster.policies += 1;
}

IOReportChannelSnapshot processorChannel(const std::string& sysRoot, const std::string& name,
                                         const ClusterResidency& cluster) {
    IOReportChannelSnapshot channel{cpuStatsSelection.group, cpuStatsSelection.subgroup, name, {}, std::vector<double>{},
                                    std::nullopt};
    std::uint64_t idle = 0;
    for (auto cpu : cluster.cpus) idle += idleMicroseconds(sysRoot, cpu);
    channel.states.push_back({"IDLE", cluster.cpus.empty() ? 0 : idle / cluster.cpus.size()});
    for (const auto& [kilohertz, microseconds] : cluster.microsecondsByKilohertz) {
        channel.states.push_back({frequencyStateName(kilohertz), microseconds / cluster.policies});
        channel.activeStateFrequenciesMHz->push_back(static_cast<double>(kilohertz) / 1000.0);
    }
    return channel;
}

std::optional<std::uint64_t> firstUnsigned(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (auto value = readUnsignedFile(path)) return value;
    }
    return std::nullopt;
}

}  // namespace

LinuxIOReportSnapshotReader::LinuxIOReportSnapshotReader(IOReportChannelSelection selection, std::string sysRoot,
                                                         const Clock& clock)
    : selection_(std::move(selection)), sysRoot_(std::move(sysRoot)), clock_(clock) {}

IOReportSnapshot LinuxIOReportSnapshotReader::snapshot() {
    std::lock_guard guard(lock_);
    IOReportSnapshot snapshot;
    if (selection_ == cpuStatsSelection) {
        snapshot.channels = processorChannels();
    } else if (selection_ == gpuStatsSelection) {
        snapshot.channels = graphicsChannels();
    } else if (selection_ == energyModelSelection) {
        snapshot.channels = energyChannels();
    } else {
        throw IOReportReaderError(IOReportReaderErrorKind::invalidSelection);
    }
    if (snapshot.channels.empty()) throw IOReportReaderError(IOReportReaderErrorKind::unsupportedArchitecture);
    snapshot.capturedAt = static_cast<std::int64_t>(clock_.monotonicMilliseconds());
    return snapshot;
}

std::vector<IOReportChannelSnapshot> LinuxIOReportSnapshotReader::processorChannels() const {
    const std::string policyRoot = sysRoot_ + "/devices/system/cpu/cpufreq";
    const auto names = clusterNames(sysRoot_);
    std::map<std::string, ClusterResidency> clusters;
    for (const auto& policy : listDirectory(policyRoot).names) {
        if (!numberedName(policy, "policy")) continue;
        const std::string folder = policyRoot + "/" + policy;
        auto table = readKernelFile(folder + "/stats/time_in_state");
        auto related = readTrimmedFile(folder + "/related_cpus");
        auto cpus = related ? parseCPUList(*related) : std::nullopt;
        if (table.error != 0 || !cpus || cpus->empty()) continue;
        auto name = names.find(cpus->front());
        auto& cluster = clusters[name == names.end() ? "PCPU" : name->second];
        addPolicy(table.text, cluster);
        cluster.cpus.insert(cpus->begin(), cpus->end());
    }
    std::vector<IOReportChannelSnapshot> channels;
    for (const char* name : {"ECPU", "MCPU", "PCPU"}) {
        if (auto found = clusters.find(name); found != clusters.end() && !found->second.microsecondsByKilohertz.empty()) {
            channels.push_back(processorChannel(sysRoot_, name, found->second));
        }
    }
    return channels;
}

std::vector<IOReportChannelSnapshot> LinuxIOReportSnapshotReader::graphicsChannels() const {
    const std::string drmRoot = sysRoot_ + "/class/drm";
    auto cards = listDirectory(drmRoot).names;
    std::sort(cards.begin(), cards.end());
    const auto sinceBoot = static_cast<std::uint64_t>(clock_.monotonicMilliseconds());
    std::vector<IOReportChannelSnapshot> channels;
    for (const auto& card : cards) {
        if (!numberedName(card, "card")) continue;  // connectors such as card0-DP-1 are not cards
        const std::string folder = drmRoot + "/" + card;
        auto idle = firstUnsigned({folder + "/gt/gt0/rc6_residency_ms", folder + "/power/rc6_residency_ms",
                                   folder + "/device/tile0/gt0/gtidle/idle_residency_ms"});
        if (!idle) continue;
        auto frequency = firstUnsigned({folder + "/gt_act_freq_mhz", folder + "/gt/gt0/rps_act_freq_mhz",
                                        folder + "/device/tile0/gt0/freq0/act_freq"});
        IOReportChannelSnapshot channel{gpuStatsSelection.group, gpuStatsSelection.subgroup, card, {}, std::nullopt,
                                        std::nullopt};
        channel.states.push_back({"IDLE", *idle * 1000});
        channel.states.push_back({"ACTIVE", (sinceBoot > *idle ? sinceBoot - *idle : 0) * 1000});
        if (frequency) channel.activeStateFrequenciesMHz = std::vector<double>{static_cast<double>(*frequency)};
        channels.push_back(std::move(channel));
    }
    return channels;
}

std::vector<IOReportChannelSnapshot> LinuxIOReportSnapshotReader::energyChannels() const {
    const std::string powercapRoot = sysRoot_ + "/class/powercap";
    std::map<std::string, std::optional<std::uint64_t>> microjoulesByKind;  // "core", "package", "uncore"
    for (const auto& zone : listDirectory(powercapRoot).names) {
        if (zone.compare(0, 11, "intel-rapl:") != 0) continue;
        auto name = readTrimmedFile(powercapRoot + "/" + zone + "/name");
        auto energy = readUnsignedFile(powercapRoot + "/" + zone + "/energy_uj");
        if (!name || !energy) continue;
        std::string kind = name->compare(0, 8, "package-") == 0 ? "package" : *name;
        auto& total = microjoulesByKind[kind];
        total = total.value_or(0) + *energy;
    }
    auto joules = [](std::uint64_t microjoules) { return static_cast<double>(microjoules) / 1e6; };
    std::vector<IOReportChannelSnapshot> channels;
    auto cpu = microjoulesByKind.count("core") ? microjoulesByKind["core"] : microjoulesByKind["package"];
    if (cpu) channels.push_back({energyModelSelection.group, "", "CPU Energy", {}, std::nullopt, joules(*cpu)});
    if (auto gpu = microjoulesByKind["uncore"]) {
        channels.push_back({energyModelSelection.group, "", "GPU Energy", {}, std::nullopt, joules(*gpu)});
    }
    return channels;
}

}  // namespace pelorix::platform

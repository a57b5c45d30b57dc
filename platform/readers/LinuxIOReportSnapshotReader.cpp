/*
 * Turns sysfs counters into channel snapshots for the one selection a reader was built with:
 * processor clusters, graphics cards or energy zones. trySnapshot() takes the lock and runs the
 * matching channel method, which first asks layoutRecheck_ whether the folders must be listed
 * again and then reads the files kept in layout_ or devices_. Cards and zones share devices_,
 * which works because a reader serves a single selection. Residencies and energies are running
 * totals rather than rates, so a rate takes two snapshots and their capturedAt times.
 */
#include "platform/readers/LinuxIOReportSnapshotReader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/KeptKernelFile.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/KeptSysfsFolder.h"
#include "platform/readers/ProcessorCoreTypes.h"
#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

namespace {

constexpr std::uint64_t microsecondsPerTimeInStateUnit = 10'000;  // time_in_state counts 10 ms units

// Whole megahertz, rounded down: 2419200 kHz becomes "2419 MHz". Two frequencies within the same
// megahertz share a name but remain separate states, because the residency map is keyed by
// kilohertz.
std::string frequencyStateName(std::uint64_t kilohertz) { return std::to_string(kilohertz / 1000) + " MHz"; }

// The cluster name of each processor: from the hybrid core lists, else by capacity.
std::map<std::uint32_t, std::string> clusterNames(const std::string& sysRoot) {
    std::map<std::uint32_t, std::string> names;
    if (auto hybrid = readHybridCoreLists(sysRoot)) {
        for (auto cpu : hybrid->performance) names[cpu] = "PCPU";
        for (auto cpu : hybrid->efficiency) names[cpu] = "ECPU";
        // A processor in neither list has no entry here; readProcessorLayout() then falls back to
        // "PCPU".
        return names;
    }
    const auto capacities = readProcessorCapacities(sysRoot);
    // Sorted ascending, so the position of a capacity is its tier. A missing capacity counts as 0
    // and lands in the lowest tier.
    std::set<std::uint64_t> distinct;
    for (const auto& [cpu, capacity] : capacities) distinct.insert(capacity.value_or(0));
    static const std::vector<std::vector<const char*>> namesByTierCount = {
        {}, {"PCPU"}, {"ECPU", "PCPU"}, {"ECPU", "MCPU", "PCPU"}};
    for (const auto& [cpu, capacity] : capacities) {
        auto tier = static_cast<std::size_t>(std::distance(distinct.begin(), distinct.find(capacity.value_or(0))));
        // With capacities 446 and 1024 there are two tiers: 446 is tier 0, "ECPU", and 1024 is
        // tier 1, "PCPU". A single tier, or four and more, makes every processor "PCPU".
        names[cpu] = distinct.size() < namesByTierCount.size() ? namesByTierCount[distinct.size()][tier] : "PCPU";
    }
    return names;
}

std::vector<std::string> idleStateTimeFiles(const std::string& sysRoot, std::uint32_t cpu) {
    const std::string idleRoot = sysRoot + "/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpuidle";
    std::vector<std::string> files;
    for (const auto& state : listDirectory(idleRoot).names) {
        if (numberedName(state, "state")) files.push_back(idleRoot + "/" + state + "/time");
    }
    return files;
}

struct ClusterResidency {
    std::map<std::uint64_t, std::uint64_t> microsecondsByKilohertz;  // summed over policies
    std::size_t policies = 0;
    std::set<std::uint32_t> cpus;
};

// Adds one policy's time_in_state table to its cluster. A line "1800000 250" adds 250 * 10,000 =
// 2,500,000 microseconds under 1800000 kHz; lines that are not two unsigned numbers are skipped.
// The policy is counted in any case, as processorChannel() divides by that count.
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

// Averages the sums, so that a cluster reads like one processor: idle time is divided by the
// processors, time per frequency by the policies. Idle times of 8 s over four processors give 2 s,
// and 4 s and 2 s at one frequency in two policies give 3 s. The caller passes only clusters that
// addPolicy() has filled, so the policy count is not zero.
IOReportChannelSnapshot processorChannel(const std::string& name, const ClusterResidency& cluster,
                                         std::uint64_t idleMicroseconds) {
    // The frequency list must hold a vector, even an empty one, because the loop below appends
    // through the optional. It has no entry for IDLE: frequency 0 belongs to state 1.
    IOReportChannelSnapshot channel{cpuStatsSelection.group, cpuStatsSelection.subgroup, name, {}, std::vector<double>{},
                                    std::nullopt};
    channel.states.push_back({"IDLE", cluster.cpus.empty() ? 0 : idleMicroseconds / cluster.cpus.size()});
    for (const auto& [kilohertz, microseconds] : cluster.microsecondsByKilohertz) {
        channel.states.push_back({frequencyStateName(kilohertz), microseconds / cluster.policies});
        channel.activeStateFrequenciesMHz->push_back(static_cast<double>(kilohertz) / 1000.0);
    }
    return channel;
}

// The names are tried in the order given, and the first that yields a number wins.
std::optional<std::uint64_t> firstUnsigned(KeptSysfsFolder& files, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        if (auto value = files.unsignedValue(name)) return value;
    }
    return std::nullopt;
}

}  // namespace

struct LinuxIOReportSnapshotReader::ProcessorLayout {
    struct Policy {
        std::unique_ptr<KeptKernelFile> timeInState;
        std::vector<std::uint32_t> cpus;
        std::string cluster;
    };
    std::vector<Policy> policies;
    // Kept by processor rather than by policy, so that idle files are held once for each
    // processor.
    std::map<std::uint32_t, std::vector<std::unique_ptr<KeptKernelFile>>> idleTimesByCPU;
};

// Graphics cards or powercap zones, each with its folder's files kept open.
struct LinuxIOReportSnapshotReader::DeviceLayout {
    struct Device {
        std::string name;  // the card ("card0") or the zone's name ("package-0", "core")
        KeptSysfsFolder files;
    };
    std::vector<Device> devices;

    bool wentAway() const {
        return std::any_of(devices.begin(), devices.end(), [](const auto& device) { return device.files.wentAway(); });
    }
};

LinuxIOReportSnapshotReader::LinuxIOReportSnapshotReader(IOReportChannelSelection selection, std::string sysRoot,
                                                         const Clock& clock)
    : selection_(std::move(selection)), sysRoot_(std::move(sysRoot)), clock_(clock),
      layoutRecheck_(std::make_unique<TopologyRecheck>(clock_)) {}

LinuxIOReportSnapshotReader::~LinuxIOReportSnapshotReader() = default;

IOReportSnapshot LinuxIOReportSnapshotReader::snapshot() { return trySnapshot().take(); }

IOReportSnapshotResult LinuxIOReportSnapshotReader::trySnapshot() {
    // Held for the whole snapshot, since the channel methods replace the layouts and read through
    // the files kept in them.
    std::lock_guard guard(lock_);
    IOReportSnapshot snapshot;
    if (selection_ == cpuStatsSelection) {
        snapshot.channels = processorChannels();
    } else if (selection_ == gpuStatsSelection) {
        snapshot.channels = graphicsChannels();
    } else if (selection_ == energyModelSelection) {
        snapshot.channels = energyChannels();
    } else {
        return IOReportSnapshotResult::failed(IOReportReaderError(IOReportReaderErrorKind::invalidSelection));
    }
    // The empty layout is kept like any other: until its recheck this costs no file access.
    if (snapshot.channels.empty()) {
        return IOReportSnapshotResult::failed(IOReportReaderError(IOReportReaderErrorKind::unsupportedArchitecture));
    }
    // Stamped after the counters have been read, and only when there is something to report.
    snapshot.capturedAt = static_cast<std::int64_t>(clock_.monotonicMilliseconds());
    return {std::move(snapshot), std::nullopt};
}

std::unique_ptr<LinuxIOReportSnapshotReader::ProcessorLayout> LinuxIOReportSnapshotReader::readProcessorLayout() const {
    const std::string policyRoot = sysRoot_ + "/devices/system/cpu/cpufreq";
    const auto names = clusterNames(sysRoot_);
    auto layout = std::make_unique<ProcessorLayout>();
    auto policies = listDirectory(policyRoot).names;
    std::sort(policies.begin(), policies.end());
    for (const auto& policy : policies) {
        if (!numberedName(policy, "policy")) continue;
        const std::string folder = policyRoot + "/" + policy;
        auto related = readTrimmedFile(folder + "/related_cpus");
        auto cpus = related ? parseCPUList(*related) : std::nullopt;
        // An empty list is skipped too, because front() below needs at least one processor.
        if (!cpus || cpus->empty()) continue;
        // Only files that can be read now are kept (a driver without statistics has none), so
        // that a failing kept file really means a change.
        auto timeInState = std::make_unique<KeptKernelFile>(folder + "/stats/time_in_state", KernelFileLayout::whole);
        if (timeInState->read().error != 0) continue;
        for (auto cpu : *cpus) {
            auto& idle = layout->idleTimesByCPU[cpu];
            // A processor that an earlier policy also listed already has its files; adding them
            // again would count its idle time twice.
            if (!idle.empty()) continue;
            for (auto& path : idleStateTimeFiles(sysRoot_, cpu)) {
                auto file = std::make_unique<KeptKernelFile>(path, KernelFileLayout::whole);
                if (file->read().error == 0) idle.push_back(std::move(file));
            }
        }
        // The first processor names the cluster for the whole policy. The lookup has to come
        // before the list is moved into the layout.
        auto name = names.find(cpus->front());
        layout->policies.push_back({std::move(timeInState), std::move(*cpus), name == names.end() ? "PCPU" : name->second});
    }
    return layout;
}

std::vector<IOReportChannelSnapshot> LinuxIOReportSnapshotReader::processorChannels() {
    // A missing layout makes the lookup due at once. The end of this method relies on that when it
    // drops the layout, and the loop below needs one to be there.
    if (layoutRecheck_->isDue(!layout_)) layout_ = readProcessorLayout();
    bool keptFileFailed = false;
    std::map<std::string, ClusterResidency> clusters;
    for (auto& policy : layout_->policies) {
        auto table = policy.timeInState->read();
        if (table.error != 0) {
            keptFileFailed = true;
            continue;
        }
        // The cluster entry is created only after a successful read, so a cluster whose tables all
        // failed gives no channel instead of one with zeros.
        auto& cluster = clusters[policy.cluster];
        addPolicy(table.text, cluster);
        cluster.cpus.insert(policy.cpus.begin(), policy.cpus.end());
    }
    std::vector<IOReportChannelSnapshot> channels;
    // Fixes the order of the channels. These names must match those clusterNames() hands out, as a
    // cluster under any other name would not be reported.
    for (const char* name : {"ECPU", "MCPU", "PCPU"}) {
        auto found = clusters.find(name);
        if (found == clusters.end() || found->second.microsecondsByKilohertz.empty()) continue;
        std::uint64_t idle = 0;
        for (auto cpu : found->second.cpus) {
            for (auto& file : layout_->idleTimesByCPU[cpu]) {
                auto time = file->read();
                auto microseconds = time.error == 0 ? parseUnsigned(trimmed(time.text)) : std::nullopt;
                // Sums all idle states of all processors in the cluster: 1,000 and 3,000 for one
                // and 2,000 for another make 6,000, which processorChannel() averages to 3,000. A
                // file that fails or does not parse adds 0, but only a failed read causes the
                // layout to be dropped.
                idle += microseconds.value_or(0);
                keptFileFailed = keptFileFailed || time.error != 0;
            }
        }
        channels.push_back(processorChannel(name, found->second, idle));
    }
    // A processor taken off line takes its files with it: look the layout up again next time.
    if (keptFileFailed) layout_.reset();
    return channels;
}

std::unique_ptr<LinuxIOReportSnapshotReader::DeviceLayout> LinuxIOReportSnapshotReader::readCards() const {
    const std::string drmRoot = sysRoot_ + "/class/drm";
    auto cards = listDirectory(drmRoot).names;
    std::sort(cards.begin(), cards.end());
    auto layout = std::make_unique<DeviceLayout>();
    for (const auto& card : cards) {
        if (!numberedName(card, "card")) continue;  // connectors such as card0-DP-1 are not cards
        layout->devices.push_back({card, KeptSysfsFolder(drmRoot + "/" + card)});
    }
    return layout;
}

std::unique_ptr<LinuxIOReportSnapshotReader::DeviceLayout> LinuxIOReportSnapshotReader::readPowercapZones() const {
    const std::string powercapRoot = sysRoot_ + "/class/powercap";
    auto layout = std::make_unique<DeviceLayout>();
    for (const auto& zone : listDirectory(powercapRoot).names) {
        // Takes zones such as "intel-rapl:0" and their subzones such as "intel-rapl:0:0", but not
        // the bare "intel-rapl" folder or names such as "intel-rapl-mmio:0". The order of the
        // listing does not matter, because energyChannels() sums by name.
        if (zone.compare(0, 11, "intel-rapl:") != 0) continue;
        auto name = readTrimmedFile(powercapRoot + "/" + zone + "/name");
        if (name) layout->devices.push_back({std::move(*name), KeptSysfsFolder(powercapRoot + "/" + zone)});
    }
    return layout;
}

std::vector<IOReportChannelSnapshot> LinuxIOReportSnapshotReader::graphicsChannels() {
    if (layoutRecheck_->isDue(!devices_)) devices_ = readCards();
    const auto sinceBoot = static_cast<std::uint64_t>(clock_.monotonicMilliseconds());
    std::vector<IOReportChannelSnapshot> channels;
    for (auto& [card, files] : devices_->devices) {
        auto idle = firstUnsigned(files, {"gt/gt0/rc6_residency_ms", "power/rc6_residency_ms",
                                          "device/tile0/gt0/gtidle/idle_residency_ms"});
        // Without an idle counter neither state can be worked out, so the card gives no channel.
        if (!idle) continue;
        auto frequency = firstUnsigned(files, {"gt_act_freq_mhz", "gt/gt0/rps_act_freq_mhz", "device/tile0/gt0/freq0/act_freq"});
        IOReportChannelSnapshot channel{gpuStatsSelection.group, gpuStatsSelection.subgroup, card, {}, std::nullopt,
                                        std::nullopt};
        channel.states.push_back({"IDLE", *idle * 1000});
        // Active time is what remains of the clock: at 100,000 ms with 60,000 ms idle it is 40,000
        // ms, given as 40,000,000 microseconds. An idle counter ahead of the clock gives 0, where
        // the unsigned subtraction would wrap to a huge number.
        channel.states.push_back({"ACTIVE", (sinceBoot > *idle ? sinceBoot - *idle : 0) * 1000});
        // One entry for the one ACTIVE state; a card without a readable frequency still reports
        // its residencies.
        if (frequency) channel.activeStateFrequenciesMHz = std::vector<double>{static_cast<double>(*frequency)};
        channels.push_back(std::move(channel));
    }
    // A card that left (an external graphics box) takes its files with it: list again next time.
    if (devices_->wentAway()) layoutRecheck_->forget();
    return channels;
}

std::vector<IOReportChannelSnapshot> LinuxIOReportSnapshotReader::energyChannels() {
    if (layoutRecheck_->isDue(!devices_)) devices_ = readPowercapZones();
    std::map<std::string, std::optional<std::uint64_t>> microjoulesByKind;  // "core", "package", "uncore"
    for (auto& [name, files] : devices_->devices) {
        auto energy = files.unsignedValue("energy_uj");
        if (!energy) continue;
        // Packages are added together whatever their number: "package-0" with 5,000,000 and
        // "package-1" with 3,000,000 microjoules make 8,000,000 under "package". Other zones are
        // summed under their own name.
        std::string kind = name.compare(0, 8, "package-") == 0 ? "package" : name;
        auto& total = microjoulesByKind[kind];
        total = total.value_or(0) + *energy;
    }
    if (devices_->wentAway()) layoutRecheck_->forget();
    auto joules = [](std::uint64_t microjoules) { return static_cast<double>(microjoules) / 1e6; };
    std::vector<IOReportChannelSnapshot> channels;
    // The core zones are preferred and the package is only a substitute, never added, since a RAPL
    // package already includes its cores. With neither present, the lookup yields an empty value
    // and no CPU channel is made.
    auto cpu = microjoulesByKind.count("core") ? microjoulesByKind["core"] : microjoulesByKind["package"];
    if (cpu) channels.push_back({energyModelSelection.group, "", "CPU Energy", {}, std::nullopt, joules(*cpu)});
    if (auto gpu = microjoulesByKind["uncore"]) {
        channels.push_back({energyModelSelection.group, "", "GPU Energy", {}, std::nullopt, joules(*gpu)});
    }
    return channels;
}

}  // namespace pelorix::platform

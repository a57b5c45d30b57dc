#include "Pelorix/cpu-gpu/CPUFrequency.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <set>

#include "Pelorix/cpu-gpu/PerformanceStateNames.h"

namespace pelorix {

namespace {

enum class ChannelRole { efficiency, middlePerformance, highPerformance };

std::optional<ChannelRole> roleOf(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.find("ECPU") != std::string::npos) return ChannelRole::efficiency;
    if (upper.find("MCPU") != std::string::npos) return ChannelRole::middlePerformance;
    if (upper.find("PCPU") != std::string::npos) return ChannelRole::highPerformance;
    return std::nullopt;
}

bool isSelected(const IOReportChannelSnapshot& channel) {
    return channel.group == "CPU Stats" && channel.subgroup == "CPU Complex Performance States";
}

std::vector<const IOReportChannelSnapshot*> selectedChannelsByName(const IOReportSnapshot& snapshot) {
    std::vector<const IOReportChannelSnapshot*> selected;
    for (const auto& channel : snapshot.channels) {
        if (isSelected(channel)) selected.push_back(&channel);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto* a, const auto* b) { return a->name < b->name; });
    return selected;
}

std::optional<CPUFrequencyModel::Channel> channelReading(const IOReportChannelSnapshot& channel,
                                                         CPUCoreClusterKind kind) {
    if (!channel.activeStateFrequenciesMHz || channel.activeStateFrequenciesMHz->empty()) return std::nullopt;
    const auto& table = *channel.activeStateFrequenciesMHz;
    std::size_t activeCount = 0;
    for (const auto& state : channel.states) {
        if (isIdlePerformanceStateName(state.name)) continue;
        if (state.name.empty()) return std::nullopt;
        ++activeCount;
    }
    if (activeCount != table.size()) return std::nullopt;
    for (double frequency : table) {
        if (!std::isfinite(frequency) || frequency <= 0) return std::nullopt;
    }
    CPUFrequencyModel::Channel reading{channel.name, kind, {}};
    std::size_t nextFrequency = 0;
    for (const auto& state : channel.states) {
        CPUFrequencyModel::Counter counter{state.name, state.residency, std::nullopt};
        if (!isIdlePerformanceStateName(state.name)) counter.activeMegahertz = table[nextFrequency++];
        reading.counters.push_back(std::move(counter));
    }
    return reading;
}

// Names and the frequency tables' exact bits: equal identifiers mean equal layouts.
std::string hardwareIdentifier(const std::vector<CPUFrequencyModel::Channel>& channels) {
    std::string identifier;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (c > 0) identifier += '\x1C';
        identifier += channels[c].name;
        identifier += '\x1E';
        const auto& counters = channels[c].counters;
        for (std::size_t i = 0; i < counters.size(); ++i) {
            if (i > 0) identifier += '\x1D';
            identifier += counters[i].stateName;
            identifier += '\x1F';
            identifier += counters[i].activeMegahertz
                              ? std::to_string(std::bit_cast<std::uint64_t>(*counters[i].activeMegahertz))
                              : std::string("inactive");
        }
    }
    return identifier;
}

std::optional<double> channelClock(const CPUFrequencyModel::Channel& baseline,
                                   const CPUFrequencyModel::Channel& current) {
    if (baseline.name != current.name || baseline.clusterKind != current.clusterKind ||
        baseline.counters.size() != current.counters.size()) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    std::uint64_t activeTotal = 0;
    std::vector<std::pair<std::uint64_t, double>> activeDeltas;
    for (std::size_t i = 0; i < current.counters.size(); ++i) {
        const auto& b = baseline.counters[i];
        const auto& c = current.counters[i];
        if (b.stateName != c.stateName || b.activeMegahertz != c.activeMegahertz || c.residency < b.residency) {
            return std::nullopt;
        }
        const std::uint64_t delta = c.residency - b.residency;
        if (__builtin_add_overflow(total, delta, &total)) return std::nullopt;
        if (c.activeMegahertz) {
            if (__builtin_add_overflow(activeTotal, delta, &activeTotal)) return std::nullopt;
            activeDeltas.emplace_back(delta, *c.activeMegahertz);
        }
    }
    if (total == 0) return std::nullopt;
    if (activeTotal > 0) {
        double clock = 0;
        for (const auto& [delta, megahertz] : activeDeltas) {
            clock += static_cast<double>(delta) / static_cast<double>(activeTotal) * megahertz;
        }
        if (!std::isfinite(clock) || clock <= 0) return std::nullopt;
        return clock;
    }
    // Idle for the whole interval: the cluster rests at its lowest clock.
    std::optional<double> lowest;
    for (const auto& counter : current.counters) {
        if (counter.activeMegahertz && (!lowest || *counter.activeMegahertz < *lowest)) lowest = counter.activeMegahertz;
    }
    return lowest;
}

std::optional<std::vector<CPUClusterFrequency>> clocksPerKind(const CPUFrequencyModel::Reading& baseline,
                                                              const CPUFrequencyModel::Reading& current) {
    if (baseline.channels.size() != current.channels.size()) return std::nullopt;
    std::vector<std::pair<CPUCoreClusterKind, double>> clocks;
    for (std::size_t i = 0; i < current.channels.size(); ++i) {
        auto clock = channelClock(baseline.channels[i], current.channels[i]);
        if (!clock) return std::nullopt;
        clocks.emplace_back(current.channels[i].clusterKind, *clock);
    }
    std::vector<CPUClusterFrequency> result;
    for (auto kind : {CPUCoreClusterKind::efficiency, CPUCoreClusterKind::performance, CPUCoreClusterKind::super,
                      CPUCoreClusterKind::unspecified}) {
        double sum = 0;
        int count = 0;
        for (const auto& [channelKind, clock] : clocks) {
            if (channelKind != kind) continue;
            sum += clock;
            ++count;
        }
        if (count > 0) result.push_back({kind, sum / count});
    }
    return result;
}

}  // namespace

std::optional<std::vector<CPUClusterFrequency>> CPUClusterFrequency::validated(const CPUFrequencyState& state) {
    if (state.kind != CPUFrequencyState::Kind::known || state.frequencies.empty()) return std::nullopt;
    std::set<CPUCoreClusterKind> kinds;
    for (const auto& frequency : state.frequencies) {
        if (!std::isfinite(frequency.megahertz) || frequency.megahertz <= 0) return std::nullopt;
        if (!kinds.insert(frequency.clusterKind).second) return std::nullopt;
    }
    return state.frequencies;
}

std::optional<CPUFrequencyChannelTopology::Kind> cpuFrequencyChannelTopology(const IOReportSnapshot& snapshot) {
    bool efficiency = false;
    bool middle = false;
    bool high = false;
    for (const auto& channel : snapshot.channels) {
        if (!isSelected(channel)) continue;
        const auto role = roleOf(channel.name);
        if (!role) continue;
        efficiency = efficiency || *role == ChannelRole::efficiency;
        middle = middle || *role == ChannelRole::middlePerformance;
        high = high || *role == ChannelRole::highPerformance;
    }
    if (!efficiency || !high) return std::nullopt;
    return middle ? CPUFrequencyChannelTopology::Kind::efficiencyPerformanceAndSuper
                  : CPUFrequencyChannelTopology::Kind::efficiencyAndPerformance;
}

std::optional<CPUCoreClusterKind> cpuFrequencyClusterKind(CPUFrequencyChannelTopology::Kind topology,
                                                          std::string_view channelName) {
    auto role = roleOf(channelName);
    if (!role) return std::nullopt;
    switch (*role) {
        case ChannelRole::efficiency: return CPUCoreClusterKind::efficiency;
        case ChannelRole::middlePerformance: return CPUCoreClusterKind::performance;
        case ChannelRole::highPerformance:
            return topology == CPUFrequencyChannelTopology::Kind::efficiencyPerformanceAndSuper
                       ? CPUCoreClusterKind::super
                       : CPUCoreClusterKind::performance;
    }
    return std::nullopt;
}

std::optional<CPUFrequencyModel::Reading> CPUFrequencyModel::reading(const IOReportSnapshot& snapshot) {
    const auto selected = selectedChannelsByName(snapshot);
    if (selected.empty()) return std::nullopt;
    const auto topology = cpuFrequencyChannelTopology(snapshot);
    if (!topology) return std::nullopt;
    Reading result;
    std::set<std::string> names;
    for (const auto* channel : selected) {
        auto kind = cpuFrequencyClusterKind(*topology, channel->name);
        if (!kind) continue;
        if (!names.insert(channel->name).second) return std::nullopt;
        auto kept = channelReading(*channel, *kind);
        if (!kept) return std::nullopt;
        result.channels.push_back(std::move(*kept));
    }
    result.hardwareIdentifier = hardwareIdentifier(result.channels);
    return result;
}

CPUFrequencyState CPUFrequencyModel::update(const IOReportSnapshot& snapshot) {
    auto current = reading(snapshot);
    if (!current) {
        baseline_.reset();
        return CPUFrequencyState::unavailable();
    }
    if (!baseline_ || baseline_->hardwareIdentifier != current->hardwareIdentifier) {
        baseline_ = std::move(current);
        return CPUFrequencyState::collecting();
    }
    auto clocks = clocksPerKind(*baseline_, *current);
    if (!clocks || clocks->empty() || !CPUClusterFrequency::validated(CPUFrequencyState::known(*clocks))) {
        baseline_.reset();
        return CPUFrequencyState::unavailable();
    }
    baseline_ = std::move(current);
    return CPUFrequencyState::known(std::move(*clocks));
}

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/CPUFrequencyChannelTopology.h"
#include "Pelorix/readers/CPUSnapshot.h"
#include "Pelorix/readers/IOReportSnapshot.h"

namespace pelorix {

struct CPUFrequencyState;

// The clock of one kind of core cluster over one sampling interval.
struct CPUClusterFrequency {
    CPUCoreClusterKind clusterKind = CPUCoreClusterKind::unspecified;
    double megahertz = 0;

    friend bool operator==(const CPUClusterFrequency&, const CPUClusterFrequency&) = default;

    // The frequencies of a state when they can be shown: known, not empty, every clock finite and
    // positive, at most one entry per kind; none otherwise.
    static std::optional<std::vector<CPUClusterFrequency>> validated(const CPUFrequencyState& state);
};

struct CPUFrequencyState {
    enum class Kind { known, collecting, unavailable };

    Kind kind = Kind::collecting;
    std::vector<CPUClusterFrequency> frequencies;  // empty unless known

    static CPUFrequencyState known(std::vector<CPUClusterFrequency> frequencies) {
        return {Kind::known, std::move(frequencies)};
    }
    static CPUFrequencyState collecting() { return {Kind::collecting, {}}; }
    static CPUFrequencyState unavailable() { return {Kind::unavailable, {}}; }

    friend bool operator==(const CPUFrequencyState&, const CPUFrequencyState&) = default;
};

// The topology of a snapshot's processor channels: efficiency and high-performance channels are
// required; a middle-performance channel beside them makes three kinds. None otherwise.
std::optional<CPUFrequencyChannelTopology::Kind> cpuFrequencyChannelTopology(const IOReportSnapshot& snapshot);

// The cluster kind a channel name stands for under a topology; none for a name without a role.
std::optional<CPUCoreClusterKind> cpuFrequencyClusterKind(CPUFrequencyChannelTopology::Kind topology,
                                                          std::string_view channelName);

// Residency-weighted clocks per cluster kind between successive processor snapshots. Each caller
// owns one and feeds it every snapshot it reads.
class CPUFrequencyModel {
public:
    struct Counter {
        std::string stateName;
        std::uint64_t residency = 0;
        std::optional<double> activeMegahertz;  // none for an idle state
        friend bool operator==(const Counter&, const Counter&) = default;
    };
    struct Channel {
        std::string name;
        CPUCoreClusterKind clusterKind = CPUCoreClusterKind::unspecified;
        std::vector<Counter> counters;
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct Reading {
        std::vector<Channel> channels;
        std::string hardwareIdentifier;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    CPUFrequencyState update(const IOReportSnapshot& snapshot);
    void clearBaseline() { baseline_.reset(); }
    bool hasBaseline() const { return baseline_.has_value(); }

    // The reading a snapshot gives; none when it is malformed.
    static std::optional<Reading> reading(const IOReportSnapshot& snapshot);

private:
    std::optional<Reading> baseline_;
};

}  // namespace pelorix

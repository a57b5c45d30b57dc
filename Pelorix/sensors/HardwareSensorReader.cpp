/*
 * Turns CPU, GPU and energy counter snapshots, together with drive temperatures, into one list of
 * sensor rows sorted by identifier. readMeasurements sends the three counter sources through
 * appendSource, which builds rows by comparing a snapshot with the previous one of that source and
 * then stores it for the next call. GPU clocks and power are differences, so they have no value
 * until a second snapshot arrives. known_ holds the rows last returned, which keeps a sensor
 * listed as unavailable when its source fails, until reset clears it. beginSampling and
 * finishSampling belong in pairs, since one adds the consumers that the other removes.
 */
#include "Pelorix/sensors/HardwareSensorReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace pelorix {

namespace {

const std::string cpuClockExplanation =
    "Residency-weighted active CPU clock over the measurement interval, averaged across like-kind clusters. PMGR "
    "frequency table.";
const std::string gpuClockExplanation =
    "Residency-weighted active GPU clock using the PMGR GPU frequency table. Idle reports the hardware floor; highest "
    "readable GPU channel when multiple are present.";

std::string powerExplanation(const std::string& channel) {
    return "IOReport " + channel +
           " component energy divided by its elapsed interval. Excludes separately reported memory and other "
           "components; not whole-system or wall-outlet power.";
}

// Ties a cluster kind to its row's title and identifier. appendProcessorRows walks the table and
// adds at most one row per entry.
struct ClusterKindName {
    CPUCoreClusterKind kind;
    const char* title;
    const char* idSuffix;
};
constexpr ClusterKindName clusterKinds[] = {{CPUCoreClusterKind::efficiency, "Efficiency", "efficiency"},
                                            {CPUCoreClusterKind::performance, "Performance", "performance"},
                                            {CPUCoreClusterKind::super, "Super", "super"}};

bool isIdleStateName(std::string name) {
    // Works on its own copy, so "Idle" and "IDLE" are alike. The cast is needed because toupper is
    // undefined for negative char values.
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name == "IDLE" || name == "OFF" || name == "DOWN";
}

SensorMeasurement hardwareRow(std::string id, std::string name, SensorSection section, std::optional<double> value,
                              std::vector<std::string> sources, std::string explanation, std::int64_t capture,
                              std::optional<std::int64_t> interval) {
    SensorMeasurement row;
    row.id = std::move(id);
    row.name = std::move(name);
    row.section = section;
    row.value = value;
    row.sourceIDs = std::move(sources);
    row.explanation = std::move(explanation);
    row.capturedAt = capture;
    row.intervalMilliseconds = interval;
    row.canSelectInMenuBar = true;
    return row;
}

// The pointer leads into snapshot.channels and is valid only while that snapshot stays in place.
// If a name occurs twice, the first channel wins.
const IOReportChannelSnapshot* channelNamed(const IOReportSnapshot& snapshot, const std::string& name) {
    auto found = std::find_if(snapshot.channels.begin(), snapshot.channels.end(),
                              [&](const IOReportChannelSnapshot& c) { return c.name == name; });
    return found == snapshot.channels.end() ? nullptr : &*found;
}

}  // namespace

// Hands on the counter sources, a disk reader with nothing cached and the clock, but no baselines
// and no known rows.
HardwareSensorReader HardwareSensorReader::makeFreshCopy() const {
    std::optional<DiskTemperatureReader> disks;
    if (disks_) disks = disks_->freshCopy();
    return HardwareSensorReader(*cpu_, *gpu_, *energy_, std::move(disks), now_);
}

void HardwareSensorReader::beginSampling() {
    cpu_->addConsumer();
    gpu_->addConsumer();
    energy_->addConsumer();
}

void HardwareSensorReader::finishSampling() {
    cpu_->removeConsumer();
    gpu_->removeConsumer();
    energy_->removeConsumer();
    std::lock_guard guard(*lock_);
    // reset takes no lock itself, so the lock is held around it here.
    reset();
}

void HardwareSensorReader::reset() {
    cpuModel_.clearBaseline();
    if (disks_) disks_->reset();
    previousCPU_.reset();
    previousGPU_.reset();
    previousEnergy_.reset();
    known_.clear();
}

std::optional<IOReportSnapshot>& HardwareSensorReader::previous(Source source) {
    switch (source) {
        case Source::cpu: return previousCPU_;
        case Source::gpu: return previousGPU_;
        case Source::energy: return previousEnergy_;
    }
    return previousCPU_;
}

IOReportSnapshotReading& HardwareSensorReader::reader(Source source) const {
    switch (source) {
        case Source::cpu: return *cpu_;
        case Source::gpu: return *gpu_;
        case Source::energy: return *energy_;
    }
    return *cpu_;
}

// Lets appendSource pick the rows of one source out of known_. The texts must match the
// identifiers built in appendProcessorRows and appendGraphicsRow, or a repeated snapshot would
// lose its rows.
bool HardwareSensorReader::belongsTo(Source source, const SensorMeasurement& row) {
    switch (source) {
        case Source::cpu: return row.id.starts_with("frequency:cpu:");
        case Source::gpu: return row.id == "frequency:gpu";
        case Source::energy: return row.section == SensorSection::power;
    }
    return false;
}

std::vector<SensorMeasurement> HardwareSensorReader::readMeasurements() {
    const std::int64_t now = now_();
    std::vector<SensorMeasurement> counterRows;
    appendSource(Source::cpu, now, counterRows);
    appendSource(Source::gpu, now, counterRows);
    appendSource(Source::energy, now, counterRows);
    std::vector<SensorMeasurement> driveRows;
    if (disks_) driveRows = disks_->measurements(now);
    // The clock is read again after the sources, so the time spent reading counts towards the age
    // of a row.
    const std::int64_t now2 = now_();

    std::vector<SensorMeasurement> result;
    for (auto& row : counterRows) {
        const std::int64_t age = now2 - row.capturedAt;
        // A negative age means the row is stamped later than the clock. A row without an interval
        // passes, but an interval of zero or less makes it unavailable.
        const bool fresh = age >= 0 && age <= freshnessMilliseconds &&
                           (!row.intervalMilliseconds || *row.intervalMilliseconds > 0);
        result.push_back(fresh ? std::move(row) : row.madeUnavailable(now2));
    }
    for (auto& row : driveRows) {
        const std::int64_t age = now2 - row.capturedAt;
        // Drive rows have their own limit because the disk reader returns cached rows between its
        // reads.
        const bool fresh = age >= 0 && age <= driveFreshnessMilliseconds;
        result.push_back(fresh ? std::move(row) : row.madeUnavailable(now2));
    }
    // Rows of the last call that this one did not produce are carried over as unavailable, for
    // instance when a source gave no snapshot.
    std::set<std::string> present;
    for (const auto& row : result) present.insert(row.id);
    for (const auto& [id, row] : known_) {
        if (!present.contains(id)) result.push_back(row.madeUnavailable(now2));
    }
    // Rebuilt from the result, which already includes the carried rows, so a sensor does not drop
    // out. This must follow appendSource, which still reads the old rows.
    known_.clear();
    for (const auto& row : result) known_.insert_or_assign(row.id, row);
    std::stable_sort(result.begin(), result.end(),
                     [](const SensorMeasurement& a, const SensorMeasurement& b) { return a.id < b.id; });
    return result;
}

void HardwareSensorReader::appendSource(Source source, std::int64_t now, std::vector<SensorMeasurement>& rows) {
    auto& last = previous(source);
    IOReportSnapshotResult read;
    try {
        read = reader(source).trySnapshot();
    } catch (const std::exception&) {
    }
    if (!read.snapshot) {
        // Without its baseline, the source's next good snapshot is not measured across the gap. No
        // rows are added here; readMeasurements supplies the old ones as unavailable.
        last.reset();
        if (source == Source::cpu) cpuModel_.clearBaseline();
        return;
    }
    IOReportSnapshot& snapshot = *read.snapshot;
    const std::int64_t capture = snapshot.capturedAt.value_or(now);
    if (last && last->capturedAt == capture) {
        // The shared reader handed out its cached snapshot again: no new interval to measure.
        for (const auto& [id, row] : known_) {
            // The repeated rows keep their old capture time, so they still go stale if the source
            // never moves on.
            if (belongsTo(source, row)) rows.push_back(row);
        }
        return;
    }
    std::optional<std::int64_t> interval;
    // Captures at 10000 and 12000 give 2000. The result can be negative when time went backwards,
    // and the row builders have to cope with that.
    if (last && last->capturedAt) interval = capture - *last->capturedAt;
    switch (source) {
        case Source::cpu: appendProcessorRows(snapshot, capture, interval, rows); break;
        case Source::gpu: appendGraphicsRow(snapshot, capture, interval, rows); break;
        case Source::energy: appendPowerRows(snapshot, capture, interval, rows); break;
    }
    // Stores the time really used, so a snapshot that came without one can still start the next
    // interval.
    snapshot.capturedAt = capture;
    // Must come after the rows are built, because the GPU and power functions read the previous
    // snapshot that last refers to.
    last = std::move(snapshot);
}

void HardwareSensorReader::appendProcessorRows(const IOReportSnapshot& snapshot, std::int64_t capture,
                                               std::optional<std::int64_t> interval,
                                               std::vector<SensorMeasurement>& rows) {
    // The CPU model keeps a baseline of its own. When time did not advance, that baseline is
    // dropped before the model sees the new snapshot.
    if (interval && *interval <= 0) cpuModel_.clearBaseline();
    const CPUFrequencyState state = cpuModel_.update(snapshot);
    const auto topology = cpuFrequencyChannelTopology(snapshot);
    std::map<CPUCoreClusterKind, std::vector<std::string>> channelsByKind;
    // Without a topology no channel can be assigned to a cluster kind, and no CPU rows are added.
    if (topology) {
        for (const auto& channel : snapshot.channels) {
            if (channel.group != "CPU Stats" || channel.subgroup != "CPU Complex Performance States") continue;
            if (auto kind = cpuFrequencyClusterKind(*topology, channel.name)) channelsByKind[*kind].push_back(channel.name);
        }
    }
    const auto clusters = CPUClusterFrequency::validated(state);
    for (const auto& kind : clusterKinds) {
        auto found = channelsByKind.find(kind.kind);
        // A kind without channels gets no row, whereas a kind with channels but no validated clock
        // gets a row without a value.
        if (found == channelsByKind.end()) continue;
        std::optional<double> gigahertz;
        if (clusters) {
            for (const auto& cluster : *clusters) {
                if (cluster.clusterKind == kind.kind) {
                    // Rows are in gigahertz, so 3200 becomes 3.2. The first cluster of the kind
                    // supplies the value.
                    gigahertz = cluster.megahertz / 1000;
                    break;
                }
            }
        }
        auto sources = found->second;
        // Sorting keeps the row's sources the same when the snapshot lists its channels in another
        // order.
        std::sort(sources.begin(), sources.end());
        rows.push_back(hardwareRow(std::string("frequency:cpu:") + kind.idSuffix, std::string("CPU ") + kind.title,
                                   SensorSection::frequency, gigahertz, std::move(sources), cpuClockExplanation,
                                   capture, interval));
    }
}

void HardwareSensorReader::appendGraphicsRow(const IOReportSnapshot& snapshot, std::int64_t capture,
                                             std::optional<std::int64_t> interval,
                                             std::vector<SensorMeasurement>& rows) const {
    std::vector<std::string> sources;
    std::optional<double> highest;
    bool allComputed = true;
    for (const auto& channel : snapshot.channels) {
        // Having a frequency table is what marks a channel as a source for the GPU clock.
        if (!channel.activeStateFrequenciesMHz) continue;
        sources.push_back(channel.name);
        const auto clock = gpuChannelGigahertz(channel, capture);
        if (!clock) {
            // One channel without a result leaves the whole row without a value, since the highest
            // of the others might not be the highest overall.
            allComputed = false;
        } else if (!highest || *clock > *highest) {
            highest = clock;
        }
    }
    if (sources.empty()) return;
    std::sort(sources.begin(), sources.end());
    rows.push_back(hardwareRow("frequency:gpu", "GPU", SensorSection::frequency, allComputed ? highest : std::nullopt,
                               std::move(sources), gpuClockExplanation, capture, interval));
}

// Averages the table's frequencies, weighted by how much the residency of each active state grew
// since the previous snapshot. With the table 400, 800 and growth of 50 in OFF, 30 in the first
// active state and 20 in the second, the active growth is 50, the weighted sum 28000 and the
// result 0.56.
std::optional<double> HardwareSensorReader::gpuChannelGigahertz(const IOReportChannelSnapshot& channel,
                                                                std::int64_t capturedAt) const {
    if (!previousGPU_ || !previousGPU_->capturedAt || !(*previousGPU_->capturedAt < capturedAt)) return std::nullopt;
    const auto* previous = channelNamed(*previousGPU_, channel.name);
    // States are paired by position below, so the table, the number of states and their names must
    // all be unchanged since the previous snapshot.
    if (!previous || !previous->activeStateFrequenciesMHz || !channel.activeStateFrequenciesMHz ||
        *previous->activeStateFrequenciesMHz != *channel.activeStateFrequenciesMHz ||
        previous->states.size() != channel.states.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < channel.states.size(); ++i) {
        if (previous->states[i].name != channel.states[i].name) return std::nullopt;
    }
    const auto& table = *channel.activeStateFrequenciesMHz;
    double total = 0;
    double active = 0;
    double weighted = 0;
    // Counts active states only, because idle states have no entry in the table and must not shift
    // the pairing.
    std::size_t j = 0;
    for (std::size_t i = 0; i < channel.states.size(); ++i) {
        // A counter that went backwards cannot be measured, and this test keeps the subtraction
        // from going below zero.
        if (channel.states[i].residency < previous->states[i].residency) return std::nullopt;
        const auto d = static_cast<double>(channel.states[i].residency - previous->states[i].residency);
        total += d;
        if (isIdleStateName(channel.states[i].name)) continue;
        if (j >= table.size()) return std::nullopt;
        active += d;
        weighted += d * table[j];
        ++j;
    }
    // The active states must use up the table exactly, or the pairing was wrong. A total of 0
    // means no residency was added, so there is nothing to average.
    if (j != table.size() || !(total > 0)) return std::nullopt;
    if (active > 0) return weighted / active / 1000;
    // Only idle states grew, so the lowest frequency of the table stands in for the clock: 400
    // gives 0.4.
    return *std::min_element(table.begin(), table.end()) / 1000;
}

void HardwareSensorReader::appendPowerRows(const IOReportSnapshot& snapshot, std::int64_t capture,
                                           std::optional<std::int64_t> interval,
                                           std::vector<SensorMeasurement>& rows) const {
    for (const std::string name : {"CPU Energy", "GPU Energy"}) {
        const auto* current = channelNamed(snapshot, name);
        // A channel that is not in the snapshot gets no row. One that is present gets a row even
        // when no power can be computed yet.
        if (!current) continue;
        const auto* previous = previousEnergy_ ? channelNamed(*previousEnergy_, name) : nullptr;
        std::optional<double> watts;
        // NaN needs its own test: comparing with it is always false, so the negated comparison at
        // the end would let it through.
        if (current->energyJoules && previous && previous->energyJoules && interval && *interval > 0 &&
            !(std::isnan(*current->energyJoules) || std::isnan(*previous->energyJoules)) &&
            !(*current->energyJoules < *previous->energyJoules)) {
            // Joules divided by seconds: a rise from 10 to 13 over 2000 milliseconds gives 1.5
            // watts.
            const double value =
                (*current->energyJoules - *previous->energyJoules) / (static_cast<double>(*interval) / 1000);
            // A tiny interval or huge counters can overflow the division, and such a result is
            // left out.
            if (std::isfinite(value) && value >= 0) watts = value;
        }
        rows.push_back(hardwareRow("power:" + name, name == "CPU Energy" ? "CPU" : "GPU", SensorSection::power, watts,
                                   {"Energy Model/" + name}, powerExplanation(name), capture, interval));
    }
}

}  // namespace pelorix

/*
 * Cleans and checks process-usage snapshots, then ranks their processes by resident memory or by
 * CPU or disk rate since a stored baseline. readTopProcesses takes a snapshot from the reader and
 * hands it to update, which drops unusable entries and validates the rest before it looks at the
 * baseline. A rate needs two snapshots of one collection with a later capture time on the second,
 * so the first snapshot after a reset yields collecting. rankCPU and rankDisk read baseline_
 * themselves, so update replaces it only after they return.
 */
#include "Pelorix/readers/TopProcessesModel.h"

#include <cmath>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "Pelorix/readers/TopProcessRanking.h"

namespace pelorix {

namespace {

// Any local user can give a process a blank name, and a broken source could list one identity
// twice; such an entry is left out instead of making the whole block unavailable. Names are
// trimmed here once, so rows and ranking see the same text.
ProcessUsageSnapshot withoutUnrankableEntries(const ProcessUsageSnapshot& snapshot) {
    // Counting comes first because a repeated identity loses all its entries, not just the later
    // ones: from A, B, A only B is kept.
    std::unordered_map<ProcessIdentity, int, ProcessIdentityHash> occurrences;
    for (const auto& process : snapshot.processes) ++occurrences[process.identity];

    ProcessUsageSnapshot cleaned{snapshot.capturedAt, {}, snapshot.collectionID};
    cleaned.processes.reserve(snapshot.processes.size());
    for (const auto& process : snapshot.processes) {
        auto name = trimmedProcessName(process.name);
        if (name.empty() || occurrences[process.identity] > 1) continue;
        cleaned.processes.push_back(process);
        cleaned.processes.back().name = std::string(name);
    }
    return cleaned;
}

// Expects the cleaned snapshot, so one whose entries were all dropped counts as empty and fails.
// For the CPU resource a single negative or non-finite time rejects the whole snapshot.
bool isValid(const ProcessUsageSnapshot& snapshot, TopProcessesModel::Resource resource) {
    if (!std::isfinite(snapshot.capturedAt) || snapshot.capturedAt < 0) return false;
    if (snapshot.processes.empty()) return false;
    if (resource == TopProcessesModel::Resource::cpu) {
        for (const auto& process : snapshot.processes) {
            if (!std::isfinite(process.cpuTime) || process.cpuTime < 0) return false;
        }
    }
    return true;
}

TopProcessesState rankMemory(const ProcessUsageSnapshot& snapshot) {
    std::vector<TopProcessCandidate> candidates;
    for (const auto& process : snapshot.processes) {
        // A process with no resident bytes gets no row, but it does not make the snapshot invalid.
        if (process.residentMemoryBytes == 0) continue;
        candidates.push_back(
            {TopProcess{process.identity, process.name, {TopProcessMeasurement::Memory{process.residentMemoryBytes}}},
             process.residentMemoryBytes});
    }
    return rankTopProcesses(std::move(candidates));
}

// A process found in the baseline: whether its counters did not go backwards, and the candidate
// it makes when it used some of the resource.
struct Comparison {
    // True without a candidate means the process was compared but has no rate to show. That
    // differs from false, because rankAgainstBaseline reports unavailable only when no matched
    // process was comparable.
    bool comparable = false;
    std::optional<TopProcessCandidate> candidate;
};

// Collecting when nobody could be compared with the baseline yet, unavailable when every
// matched process's counters went backwards, else the ranking.
template <typename Compare>
TopProcessesState rankAgainstBaseline(const ProcessUsageSnapshot& current, const ProcessUsageSnapshot& baseline,
                                      Compare compare) {
    // The index points into baseline.processes, so the baseline must stay unchanged until the loop
    // below ends.
    std::unordered_map<ProcessIdentity, const ProcessUsageCounters*, ProcessIdentityHash> index;
    index.reserve(baseline.processes.size());
    for (const auto& process : baseline.processes) index.emplace(process.identity, &process);

    std::size_t matched = 0;
    std::size_t comparable = 0;
    std::vector<TopProcessCandidate> candidates;
    for (const auto& process : current.processes) {
        auto found = index.find(process.identity);
        if (found == index.end()) continue;
        ++matched;
        auto comparison = compare(process, *found->second);
        if (!comparison.comparable) continue;
        ++comparable;
        if (comparison.candidate) candidates.push_back(std::move(*comparison.candidate));
    }
    // With three matched processes, two whose counters went backwards and one idle, comparable is
    // 1 and the ranking runs on an empty candidate list instead of giving unavailable.
    if (matched == 0) return TopProcessesState::collecting();
    if (comparable == 0) return TopProcessesState::unavailable();
    return rankTopProcesses(std::move(candidates));
}

}  // namespace

void TopProcessesModel::reset() {
    baseline_.reset();
    latestState_.reset();
}

TopProcessesState TopProcessesModel::update(const ProcessUsageSnapshot& received) {
    ProcessUsageSnapshot snapshot = withoutUnrankableEntries(received);
    if (!isValid(snapshot, resource_)) {
        // The baseline goes too, so the next good snapshot starts afresh instead of being measured
        // across the gap.
        reset();
        return TopProcessesState::unavailable();
    }
    const std::optional<platform::Uuid> baselineCollection =
        baseline_ ? baseline_->collectionID : std::optional<platform::Uuid>{};
    // Counters of different collections cannot be subtracted from each other. Without a baseline
    // this clears at most the latest state.
    if (baselineCollection != snapshot.collectionID) reset();

    // Memory is an amount and not a rate, so this path returns before a baseline is ever stored.
    if (resource_ == Resource::memory) {
        latestState_ = rankMemory(snapshot);
        return *latestState_;
    }
    if (!baseline_) {
        baseline_ = std::move(snapshot);
        latestState_ = TopProcessesState::collecting();
        return *latestState_;
    }
    // The same snapshot delivered again would have an interval of 0 and turn a good list into
    // unavailable below, so the last state is repeated.
    if (snapshot == *baseline_ && latestState_) return *latestState_;

    const double interval = snapshot.capturedAt - baseline_->capturedAt;
    // Time that stood still or ran backwards gives no usable divisor. The new snapshot still
    // becomes the baseline, so the next one can be measured from it.
    if (!std::isfinite(interval) || interval <= 0) {
        baseline_ = std::move(snapshot);
        latestState_ = TopProcessesState::unavailable();
        return *latestState_;
    }
    auto state = resource_ == Resource::cpu ? rankCPU(snapshot, interval) : rankDisk(snapshot, interval);
    baseline_ = std::move(snapshot);
    latestState_ = state;
    return state;
}

TopProcessesState TopProcessesModel::rankCPU(const ProcessUsageSnapshot& current, double interval) const {
    return rankAgainstBaseline(current, *baseline_, [interval](const auto& process, const auto& before) -> Comparison {
        if (process.cpuTime < before.cpuTime) return {false, std::nullopt};
        const double rate = (process.cpuTime - before.cpuTime) / interval;
        // An idle process, or a rate that overflows to infinity, stays comparable but gets no row.
        if (!(rate > 0) || !std::isfinite(rate)) return {true, std::nullopt};
        return {true, TopProcessCandidate{
                          TopProcess{process.identity, process.name, {TopProcessMeasurement::CPU{rate}}}, rate}};
    });
}

TopProcessesState TopProcessesModel::rankDisk(const ProcessUsageSnapshot& current, double interval) const {
    return rankAgainstBaseline(current, *baseline_, [interval](const auto& process, const auto& before) -> Comparison {
        // Tested before the subtraction, so neither difference can be negative. One counter going
        // backwards is enough to reject the process.
        if (process.diskReadBytes < before.diskReadBytes || process.diskWrittenBytes < before.diskWrittenBytes) {
            return {false, std::nullopt};
        }
        const double readRate = static_cast<double>(process.diskReadBytes - before.diskReadBytes) / interval;
        const double writtenRate = static_cast<double>(process.diskWrittenBytes - before.diskWrittenBytes) / interval;
        // The sum is the ranking key, while the row keeps both rates: 4000 bytes read and 1000
        // written over an interval of 2 give 2000 and 500, ranked by 2500.
        const double sum = readRate + writtenRate;
        if (!std::isfinite(readRate) || !std::isfinite(writtenRate) || !(sum > 0) || !std::isfinite(sum)) {
            return {true, std::nullopt};
        }
        return {
            true,
            TopProcessCandidate{
                TopProcess{process.identity, process.name, {TopProcessMeasurement::Disk{readRate, writtenRate}}}, sum}};
    });
}

TopProcessesState readTopProcesses(ProcessUsageSnapshotReading* reader, TopProcessesModel& model,
                                   std::optional<platform::Uuid>& collectionID) {
    // The model and collectionID are left as they were in this case.
    if (!reader) return TopProcessesState::unavailable();
    collectionID = reader->collectionID();
    ProcessUsageReadResult result;
    try {
        result = reader->snapshot();
    } catch (const std::exception&) {
        model.reset();
        return TopProcessesState::unavailable();
    }
    if (const auto* snapshot = std::get_if<ProcessUsageSnapshot>(&result)) {
        collectionID = snapshot->collectionID;
        return model.update(*snapshot);
    }
    model.reset();
    return std::get<ProcessUsageSnapshotReadError>(result) == ProcessUsageSnapshotReadError::collecting
               ? TopProcessesState::collecting()
               : TopProcessesState::unavailable();
}

}  // namespace pelorix

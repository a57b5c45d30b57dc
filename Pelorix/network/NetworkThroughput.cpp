/*
 * Turns growing interface counters into bytes per second by comparing each read with the one
 * before. The first read after construction or a reset only stores a baseline and yields
 * collecting. A later one sums the growth of the interfaces present in both reads and divides it
 * by the elapsed time. A time step that is not positive, or a rate that is not finite, drops the
 * baseline, so the next read starts over.
 */
#include "Pelorix/network/NetworkThroughput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "Pelorix/readers/NetworkInterfaceClassification.h"

namespace pelorix {

namespace {

bool isValidRate(double rate) {
    return std::isfinite(rate) && rate >= 0;
}

bool isMeasured(const NetworkInterfaceSnapshot& snapshot) {
    return snapshot.isActive && isMeasuredLink({snapshot.functionalType, snapshot.layer, snapshot.relationship});
}

// Sticks at the largest 64-bit value on overflow, since a wrapped sum would show heavy traffic as
// almost none.
std::uint64_t saturatingAdd(std::uint64_t sum, std::uint64_t addition) {
    std::uint64_t result = 0;
    if (__builtin_add_overflow(sum, addition, &result)) return std::numeric_limits<std::uint64_t>::max();
    return result;
}

// A counter that went down (a driver reset, an interface re-created under the same identity)
// adds nothing for this interval.
std::uint64_t growth(std::uint64_t current, std::uint64_t previous) {
    // From 1,000 to 1,500 gives 500; from 1,500 to 200 gives 0, where the unsigned subtraction
    // would wrap to a huge number.
    return current >= previous ? current - previous : 0;
}

}  // namespace

// The functional type takes no part, so two entries that differ only in it tie; callers that need
// a full order must break the tie themselves.
bool measuredInterfaceOrder(const MeasuredInterface& a, const MeasuredInterface& b) {
    static const std::string empty;
    return std::forward_as_tuple(a.id.index, a.id.name, a.id.hardwareIdentity ? *a.id.hardwareIdentity : empty) <
           std::forward_as_tuple(b.id.index, b.id.name, b.id.hardwareIdentity ? *b.id.hardwareIdentity : empty);
}

bool NetworkThroughputSample::hasValidRates() const {
    return isValidRate(uploadBytesPerSecond) && isValidRate(downloadBytesPerSecond);
}

bool NetworkThroughputSample::isDisconnected() const {
    return uploadBytesPerSecond == 0 && downloadBytesPerSecond == 0 && measuredInterfaces.empty();
}

std::optional<NetworkThroughputSample> NetworkThroughputState::measurement() const {
    if (sample_ && sample_->hasValidRates()) return *sample_;
    return std::nullopt;
}

NetworkThroughputState NetworkThroughputState::validated() const {
    // Collecting and unavailable states hold no sample and pass through unchanged.
    if (sample_ && !sample_->hasValidRates()) return unavailable();
    return *this;
}

NetworkThroughputState NetworkThroughputState::withTopProcessesCollecting() const {
    NetworkThroughputState state = *this;
    if (state.sample_) state.sample_->topProcesses = TopProcessesState::collecting();
    return state;
}

void NetworkSpeedModel::reset() {
    previousInterfaces_.clear();
    previousTime_.reset();
}

NetworkThroughputState NetworkSpeedModel::update(const std::vector<NetworkInterfaceSnapshot>& interfaces,
                                                 const TopProcessesState& topProcesses, double uptime) {
    // Keyed by identity; should a read repeat an identity, its first entry is the interface and
    // later ones are ignored, so nothing is counted twice.
    std::unordered_map<NetworkInterfaceID, NetworkInterfaceSnapshot> selection;
    std::vector<MeasuredInterface> measured;
    for (const auto& snapshot : interfaces) {
        if (!isMeasured(snapshot)) continue;
        // A repeated identity is skipped before it reaches the list, which keeps the list and the
        // map in step.
        if (!selection.emplace(snapshot.id, snapshot).second) continue;
        measured.push_back({snapshot.id, snapshot.functionalType});
    }

    if (!previousTime_) {
        previousInterfaces_ = std::move(selection);
        previousTime_ = uptime;
        return NetworkThroughputState::collecting();
    }
    const double elapsed = uptime - *previousTime_;
    // Guards the divisions below against a zero step and against a clock that went backwards.
    if (!std::isfinite(elapsed) || elapsed <= 0) {
        reset();
        return NetworkThroughputState::unavailable();
    }

    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    // An interface that has gone since the last read is not in the selection and adds nothing. If
    // the others sent 3,000 bytes in 2 seconds, the upload rate is 1,500.
    for (const auto& [id, current] : selection) {
        const auto previous = previousInterfaces_.find(id);
        if (previous == previousInterfaces_.end()) continue;  // new: counted from the next interval
        received = saturatingAdd(received, growth(current.receivedBytes, previous->second.receivedBytes));
        sent = saturatingAdd(sent, growth(current.sentBytes, previous->second.sentBytes));
    }
    // Gives the sample an order independent of the read's, so that lists from successive samples
    // can be compared directly.
    std::sort(measured.begin(), measured.end(), measuredInterfaceOrder);

    const double upload = static_cast<double>(sent) / elapsed;
    const double download = static_cast<double>(received) / elapsed;
    // A tiny time step can still push a quotient to infinity.
    if (!std::isfinite(upload) || !std::isfinite(download)) {
        reset();
        return NetworkThroughputState::unavailable();
    }
    // The baseline moves on only now, after the old counters were used; it also takes in new
    // interfaces, which count from the next read.
    previousInterfaces_ = std::move(selection);
    previousTime_ = uptime;
    return NetworkThroughputState::known({upload, download, std::move(measured), topProcesses});
}

}  // namespace pelorix

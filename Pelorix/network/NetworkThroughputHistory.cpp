/*
 * Keeps a run of valid samples and derives peaks, chart slots and a summary from its newest part,
 * as long as the chosen window. A missing measurement or a change of interfaces ends the run.
 * landedMeasurements goes on counting after old samples are dropped, which gives each sample of a
 * run a fixed sequence number. chartSamples and measurementsIntoNewestSlot both derive their slot
 * boundaries from these numbers, so they agree on where a slot begins.
 */
#include "Pelorix/network/NetworkThroughputHistory.h"

#include <algorithm>

#include "Pelorix/modules/ByteRateTexts.h"

namespace pelorix {

namespace {

// Sorts copies and removes duplicates, so neither the order nor a repeated entry counts as a
// change of interfaces.
bool sameInterfaceSet(const std::vector<MeasuredInterface>& a, const std::vector<MeasuredInterface>& b) {
    auto sorted = [](std::vector<MeasuredInterface> list) {
        std::sort(list.begin(), list.end(), [](const MeasuredInterface& x, const MeasuredInterface& y) {
            if (measuredInterfaceOrder(x, y)) return true;
            if (measuredInterfaceOrder(y, x)) return false;
            // Breaks ties that the shared order leaves open; otherwise equal sets could sort
            // differently and compare as unequal.
            return x.functionalType < y.functionalType;
        });
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    };
    return sorted(a) == sorted(b);
}

std::string byteRateText(double rate) {
    const auto text = formatByteRate(rate);
    return text.value + " " + text.unit;
}

double fraction(double value, double peak) {
    // An idle window has a peak of 0, and this avoids dividing by it; the negated test also
    // catches a NaN peak.
    if (!(peak > 0)) return 0;
    return std::clamp(value / peak, 0.0, 1.0);
}

}  // namespace

std::int64_t sampleCount(NetworkThroughputHistoryWindow window) {
    switch (window) {
        case NetworkThroughputHistoryWindow::oneMinute: return 60;
        case NetworkThroughputHistoryWindow::fiveMinutes: return 300;
        case NetworkThroughputHistoryWindow::fifteenMinutes: return 900;
    }
    return 60;
}

std::string windowName(NetworkThroughputHistoryWindow window) {
    switch (window) {
        case NetworkThroughputHistoryWindow::oneMinute: return "1-minute";
        case NetworkThroughputHistoryWindow::fiveMinutes: return "5-minute";
        case NetworkThroughputHistoryWindow::fifteenMinutes: return "15-minute";
    }
    return "1-minute";
}

void NetworkThroughputHistory::clear() {
    retainedSamples.clear();
    landedMeasurements = 0;
}

std::size_t NetworkThroughputHistory::windowSampleCount() const {
    // With 120 samples retained, a five-minute window uses 120 and a one-minute window the newest
    // 60.
    return std::min(retainedSamples.size(), static_cast<std::size_t>(sampleCount(window)));
}

void NetworkThroughputHistory::append(const NetworkThroughputState& state) {
    const auto sample = state.measurement();
    if (!sample) {
        clear();
        return;
    }
    if (!retainedSamples.empty() &&
        !sameInterfaceSet(retainedSamples.back().measuredInterfaces, sample->measuredInterfaces)) {
        // The new sample is still appended below and becomes the first of the next run.
        clear();
    }
    retainedSamples.push_back(*sample);
    ++landedMeasurements;
    while (retainedSamples.size() > maximumRetainedSamples) retainedSamples.pop_front();
}

std::optional<double> NetworkThroughputHistory::peakOf(double NetworkThroughputSample::*rate) const {
    const std::size_t count = windowSampleCount();
    if (count == 0) return std::nullopt;
    // Starts from a real sample; the check for an empty window above keeps this index in range.
    double peak = retainedSamples[retainedSamples.size() - count].*rate;
    for (std::size_t i = retainedSamples.size() - count; i < retainedSamples.size(); ++i) {
        peak = std::max(peak, retainedSamples[i].*rate);
    }
    return peak;
}

std::optional<double> NetworkThroughputHistory::peakUploadBytesPerSecond() const {
    return peakOf(&NetworkThroughputSample::uploadBytesPerSecond);
}

std::optional<double> NetworkThroughputHistory::peakDownloadBytesPerSecond() const {
    return peakOf(&NetworkThroughputSample::downloadBytesPerSecond);
}

std::vector<NetworkThroughputChartSample> NetworkThroughputHistory::chartSamples(std::int64_t slotCount) const {
    if (slotCount <= 0 || landedMeasurements <= 0) return {};
    const std::int64_t width = sampleCount(window);
    const auto count = static_cast<std::int64_t>(windowSampleCount());
    const double peakUpload = peakUploadBytesPerSecond().value_or(0);
    const double peakDownload = peakDownloadBytesPerSecond().value_or(0);

    struct Slot {
        bool filled = false;
        double upload = 0;
        double download = 0;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(slotCount));
    // Sequence numbers start at 0, so the newest is the count minus one. Multiplying before
    // dividing spreads the slots evenly even when the width is no multiple of their number. With
    // 30 slots over 60 samples, sequences 0 and 1 share bucket 0, and sequence 60 opens bucket 30.
    const std::int64_t newestBucket = slotCount * (landedMeasurements - 1) / width;
    const std::size_t first = retainedSamples.size() - static_cast<std::size_t>(count);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t sequence = landedMeasurements - count + i;
        // A history cleared and refilled never has a negative sequence; guard anyway.
        if (sequence < 0) continue;
        // Places a bucket by its distance from the newest one, which sits in the last slot. In
        // that example, with 61 landed, sequence 60 goes to 29 - (30 - 30) = 29 and sequence 1 to
        // 29 - (30 - 0) = -1, so it is left out, though it still counts towards the peaks.
        const std::int64_t slot = slotCount - 1 - (newestBucket - slotCount * sequence / width);
        if (slot < 0 || slot >= slotCount) continue;
        const auto& sample = retainedSamples[first + static_cast<std::size_t>(i)];
        auto& target = slots[static_cast<std::size_t>(slot)];
        // A slot shows its highest rate, not an average, so a short burst stays visible in a wide
        // window.
        target.upload = std::max(target.filled ? target.upload : 0.0, sample.uploadBytesPerSecond);
        target.download = std::max(target.filled ? target.download : 0.0, sample.downloadBytesPerSecond);
        target.filled = true;
    }
    std::vector<NetworkThroughputChartSample> result;
    for (std::int64_t index = 0; index < slotCount; ++index) {
        const auto& slot = slots[static_cast<std::size_t>(index)];
        if (!slot.filled) continue;
        result.push_back({index, fraction(slot.upload, peakUpload), fraction(slot.download, peakDownload)});
    }
    return result;
}

std::int64_t NetworkThroughputHistory::measurementsIntoNewestSlot(std::int64_t slotCount) const {
    if (slotCount <= 0 || landedMeasurements < 1) return 0;
    const std::int64_t width = sampleCount(window);
    const std::int64_t newest = landedMeasurements - 1;
    const std::int64_t slot = slotCount * newest / width;
    // Rounds up to find the first sequence number in the slot. With 30 slots, a width of 60 and
    // newest 61, the slot is 30 and its first is (1800 + 29) / 30 = 60, which gives 1.
    const std::int64_t firstInSlot = (width * slot + slotCount - 1) / slotCount;
    return newest - firstInSlot;
}

NetworkThroughputHistory::PeakSummary NetworkThroughputHistory::peakSummary() const {
    std::string label = "Recent throughput history, " + windowName(window) + " window. ";
    const auto upload = peakUploadBytesPerSecond();
    const auto download = peakDownloadBytesPerSecond();
    if (!upload || !download) {
        return {"\u2014", "\u2014", label + "Peak upload unavailable, peak download unavailable."};
    }
    PeakSummary summary{byteRateText(*upload), byteRateText(*download), {}};
    // Reuses the formatted texts, so the spoken peaks match the shown ones.
    summary.accessibilityLabel =
        label + "Peak upload: " + summary.uploadText + ", peak download: " + summary.downloadText + ".";
    return summary;
}

}  // namespace pelorix

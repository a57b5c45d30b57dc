#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/network/NetworkThroughput.h"
#include "Pelorix/vocabulary/NetworkThroughputHistoryWindow.h"

namespace pelorix {

// One-second samples a window spans: 60, 300 or 900.
std::int64_t sampleCount(NetworkThroughputHistoryWindow window);
// "1-minute", "5-minute", "15-minute".
std::string windowName(NetworkThroughputHistoryWindow window);

struct NetworkThroughputChartSample {
    std::int64_t slotIndex = 0;  // 0 is the oldest slot, the slot count − 1 the newest
    double uploadFraction = 0;
    double downloadFraction = 0;
    friend bool operator==(const NetworkThroughputChartSample&, const NetworkThroughputChartSample&) = default;
};

// The network module's recent samples, in memory only. It keeps the longest window's worth
// whatever window is chosen, so a change of window re-buckets at once without new data; it never
// spans a failed sample or a change of the measured interfaces.
struct NetworkThroughputHistory {
    static constexpr std::size_t maximumRetainedSamples = 900;

    std::deque<NetworkThroughputSample> retainedSamples;  // oldest first
    std::int64_t landedMeasurements = 0;                  // appended since the last clear
    NetworkThroughputHistoryWindow window = NetworkThroughputHistoryWindow::oneMinute;

    void append(const NetworkThroughputState& state);

    std::optional<double> peakUploadBytesPerSecond() const;
    std::optional<double> peakDownloadBytesPerSecond() const;
    // Slot boundaries follow the measurements' sequence numbers, so the chart shifts only when a
    // measurement opens a new slot. Empty slots give no entry.
    std::vector<NetworkThroughputChartSample> chartSamples(std::int64_t slotCount) const;
    // Measurements that landed in the newest slot before the newest one; asked only when at least
    // one measurement landed.
    std::int64_t measurementsIntoNewestSlot(std::int64_t slotCount) const;

    struct PeakSummary {
        std::string uploadText;
        std::string downloadText;
        std::string accessibilityLabel;
        friend bool operator==(const PeakSummary&, const PeakSummary&) = default;
    };
    PeakSummary peakSummary() const;

    friend bool operator==(const NetworkThroughputHistory&, const NetworkThroughputHistory&) = default;

private:
    void clear();
    std::size_t windowSampleCount() const;
    // The largest rate among the window's samples.
    std::optional<double> peakOf(double NetworkThroughputSample::*rate) const;
};

}  // namespace pelorix

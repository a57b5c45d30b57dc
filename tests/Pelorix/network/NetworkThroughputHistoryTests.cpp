/*
 * Checks how the history stores samples, sorts them into chart slots and reports peaks. append
 * either adds a sample, or clears first when the interfaces change, or only clears when a state
 * carries no valid rates. Slots are placed by landedMeasurements, a running count that goes on
 * after old samples are discarded, and both charts and peaks look only at the chosen window.
 */
#include <gtest/gtest.h>

#include "Pelorix/network/NetworkThroughputHistory.h"
#include "NetworkTestSupport.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;
using Window = NetworkThroughputHistoryWindow;

// Upload is half of each download, so a mix-up of the two series shows. A single unchanging
// interface keeps append from clearing between samples.
NetworkThroughputHistory historyOf(Window window, const std::vector<double>& downloads) {
    NetworkThroughputHistory history;
    history.window = window;
    for (double rate : downloads) history.append(knownState(rate / 2, rate, {measured(2, "eth0")}));
    return history;
}

// Sample n has the rate n * 100, so a value tells which measurement it came from.
std::vector<double> ramp(int count) {
    std::vector<double> rates;
    for (int i = 1; i <= count; ++i) rates.push_back(i * 100.0);
    return rates;
}

TEST(NetworkThroughputHistory, EmptyHistoryHasNoSlotsNoPeaksAndDashes) {
    const NetworkThroughputHistory history;
    EXPECT_TRUE(history.chartSamples(30).empty());
    // With no samples the peak is absent, which is different from a peak of 0.
    EXPECT_FALSE(history.peakUploadBytesPerSecond());
    const auto summary = history.peakSummary();
    EXPECT_EQ(summary.uploadText, "\u2014");
    EXPECT_EQ(summary.accessibilityLabel,
              "Recent throughput history, 1-minute window. Peak upload unavailable, peak download unavailable.");
}

TEST(NetworkThroughputHistory, SlotsFollowTheMeasurementsSequenceNumbers) {
    // One minute on 30 slots: two measurements per slot; the newest alone opens slot 29.
    const auto three = historyOf(Window::oneMinute, {300, 100, 200}).chartSamples(30);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0].slotIndex, 28);
    EXPECT_DOUBLE_EQ(three[0].downloadFraction, 1.0);  // the larger of 300 and 100, the peak
    EXPECT_EQ(three[1].slotIndex, 29);
    // Fractions are relative to the highest rate in the window, here 300.
    EXPECT_DOUBLE_EQ(three[1].downloadFraction, 200.0 / 300.0);

    // One minute on 60 slots: after 61 measurements the first is outside the window.
    const auto full = historyOf(Window::oneMinute, ramp(61)).chartSamples(60);
    ASSERT_EQ(full.size(), 60u);
    EXPECT_EQ(full.front().slotIndex, 0);
    // One measurement per slot: sample 1 has left, so slot 0 holds sample 2 with 200, and sample
    // 61 sets the peak of 6,100.
    EXPECT_DOUBLE_EQ(full.front().downloadFraction, 200.0 / 6'100.0);
    EXPECT_EQ(full.back().slotIndex, 59);
    EXPECT_DOUBLE_EQ(full.back().downloadFraction, 1.0);

    // With a peak of 0 the fraction must be 0 rather than the NaN of 0 / 0.
    const auto idle = historyOf(Window::oneMinute, {0, 0}).chartSamples(60);
    for (const auto& slot : idle) EXPECT_EQ(slot.downloadFraction, 0);
}

TEST(NetworkThroughputHistory, MeasurementsIntoTheNewestSlot) {
    // Five minutes on 60 slots is five measurements per slot, and the position counts from zero:
    // (7 - 1) % 5 = 1 and (5 - 1) % 5 = 4. One minute has one per slot, so it stays 0.
    EXPECT_EQ(historyOf(Window::fiveMinutes, ramp(7)).measurementsIntoNewestSlot(60), 1);
    EXPECT_EQ(historyOf(Window::fiveMinutes, ramp(5)).measurementsIntoNewestSlot(60), 4);
    EXPECT_EQ(historyOf(Window::oneMinute, ramp(7)).measurementsIntoNewestSlot(60), 0);
}

TEST(NetworkThroughputHistory, InterfaceChangesClearButOrderDoesNot) {
    NetworkThroughputHistory history;
    history.append(knownState(1, 1, {measured(2, "eth0"), measured(3, "wlan0")}));
    history.append(knownState(1, 1, {measured(3, "wlan0"), measured(2, "eth0")}));
    EXPECT_EQ(history.landedMeasurements, 2);
    history.append(knownState(1, 1, {measured(2, "eth0", NetworkInterfaceFunctionalType::cellular)}));
    // The sample that brought the change is kept as the first of the new series.
    EXPECT_EQ(history.retainedSamples.size(), 1u);
    EXPECT_EQ(history.landedMeasurements, 1);
}

TEST(NetworkThroughputHistory, FailedStatesClearButKeepTheWindow) {
    for (const auto& state : {NetworkThroughputState::collecting(), NetworkThroughputState::unavailable(),
                              knownState(-1, 0, {})}) {
        auto history = historyOf(Window::fifteenMinutes, ramp(3));
        history.append(state);
        EXPECT_TRUE(history.retainedSamples.empty());
        EXPECT_EQ(history.landedMeasurements, 0);
        EXPECT_EQ(history.window, Window::fifteenMinutes);
    }
}

TEST(NetworkThroughputHistory, KeepsNineHundredSamplesWhateverTheWindow) {
    auto history = historyOf(Window::oneMinute, ramp(901));
    EXPECT_EQ(history.retainedSamples.size(), 900u);
    // The count passes the 900 limit while sample 1, rate 100, is discarded. Slot positions depend
    // on this count, not on the number retained.
    EXPECT_EQ(history.landedMeasurements, 901);
    EXPECT_EQ(history.retainedSamples.front().downloadBytesPerSecond, 200);
    // Peaks cover only the window; a longer window re-buckets what is retained at once.
    history.window = Window::fifteenMinutes;
    // The newest sample was 90,100; lowering it leaves its neighbour, 900 * 100, as the peak.
    history.retainedSamples.back().downloadBytesPerSecond = 1;
    EXPECT_EQ(*history.peakDownloadBytesPerSecond(), 90'000);
    history.window = Window::oneMinute;
    EXPECT_EQ(*history.peakDownloadBytesPerSecond(), 90'000);
    // This is the 61st sample from the end, one step outside the 60 that a minute covers, so even
    // 1e9 does not count.
    history.retainedSamples[history.retainedSamples.size() - 61].downloadBytesPerSecond = 1e9;
    EXPECT_EQ(*history.peakDownloadBytesPerSecond(), 90'000);
}

TEST(NetworkThroughputHistory, PeakSummaryUsesThreeSignificantDigits) {
    // Units step by 1,000: 56,789 becomes 56.8 KB/s, and its half, 28,394.5, becomes 28.4 KB/s.
    const auto summary = historyOf(Window::fiveMinutes, {1'234, 56'789}).peakSummary();
    EXPECT_EQ(summary.downloadText, "56.8 KB/s");
    EXPECT_EQ(summary.uploadText, "28.4 KB/s");
    EXPECT_EQ(summary.accessibilityLabel,
              "Recent throughput history, 5-minute window. Peak upload: 28.4 KB/s, peak download: 56.8 KB/s.");
}

}  // namespace
}  // namespace pelorix

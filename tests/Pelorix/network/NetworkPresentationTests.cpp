/*
 * Checks how throughput states become the strings, graph samples and rows of the menu bar and the
 * popover, and which host the settings footer names. Most tests build a state, pass it to a make
 * function and compare complete strings, so a change of wording, rounding or line breaks in them
 * fails here. The speed indicator also takes a history, which feeds its graph. The tests share no
 * mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Pelorix/network/NetworkIndicator.h"
#include "Pelorix/network/NetworkSpeedPresentation.h"
#include "NetworkTestSupport.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;
using Choice = NetworkMenuBarPresentation;

// The history holds just this one sample, which is therefore both the newest and its own peak.
NetworkThroughputHistory historyWith(const NetworkThroughputState& state) {
    NetworkThroughputHistory history;
    history.append(state);
    return history;
}

TEST(NetworkSpeedIndicatorPresentation, TextChoiceNeverMentionsPeaksOrDrawsAGraph) {
    // Units step by 1000 and rates are rounded to whole numbers here: 1500 B/s is 1.5 KB/s and
    // reads as 2 KB/s.
    const auto state = knownState(1'500, 2'000'000, {measured(2, "eth0")});
    const auto presentation = NetworkSpeedIndicatorPresentation::make(state, historyWith(state), Choice::text);
    EXPECT_EQ(presentation.tooltip, "Upload: 2 KB/s\nDownload: 2 MB/s");
    EXPECT_EQ(presentation.accessibilityLabel, "Upload: 2 KB/s, Download: 2 MB/s");
    // The history passed in does hold a sample, so the empty list follows from the text choice and
    // not from missing data.
    EXPECT_TRUE(presentation.graphSamples.empty());
    EXPECT_FALSE(presentation.drawsGraph);
}

TEST(NetworkSpeedIndicatorPresentation, GraphChoiceWhileCollectingShowsADashOnly) {
    const auto presentation =
        NetworkSpeedIndicatorPresentation::make(NetworkThroughputState::collecting(), {}, Choice::graph);
    EXPECT_EQ(presentation.nothingToReportText, "\u2014");
    EXPECT_FALSE(presentation.drawsText);
    EXPECT_FALSE(presentation.drawsGraph);
    EXPECT_EQ(presentation.tooltip, "Collecting network throughput");
    // Converting to the module form must not bring back the rows or the graph that the flags above
    // turned off.
    const auto module = presentation.moduleIndicatorPresentation();
    EXPECT_TRUE(module.textRows.empty());
    EXPECT_FALSE(module.twoDirectionGraph);
}

TEST(NetworkSpeedIndicatorPresentation, FirstSampleFillsTheNewestSlotWithPeaksInTheTooltip) {
    // With one sample the peak equals the rate, so 4000 / 4000 gives the fraction 1.0. Zero is the
    // edge case: 0 / 0 would be NaN, which compares unequal to the expected 0.0.
    for (double rate : {4'000.0, 0.0}) {
        const auto state = knownState(rate, rate, {measured(2, "eth0")});
        const auto presentation = NetworkSpeedIndicatorPresentation::make(state, historyWith(state), Choice::textAndGraph);
        // ASSERT is needed because the next lines index element 0. A failure leaves the whole
        // test, including the remaining rate.
        ASSERT_EQ(presentation.graphSamples.size(), 1u);
        EXPECT_EQ(presentation.graphSamples[0].slotIndex, 29);
        EXPECT_EQ(presentation.graphSamples[0].uploadFraction, rate > 0 ? 1.0 : 0.0);
        if (rate > 0) {
            EXPECT_EQ(presentation.tooltip,
                      "Upload: 4 KB/s\nDownload: 4 KB/s\n1-minute peaks: \u2191 4 KB/s, \u2193 4 KB/s");
            EXPECT_EQ(presentation.accessibilityLabel,
                      "Upload: 4 KB/s, Download: 4 KB/s, 1-minute peak upload: 4 KB/s, peak download: 4 KB/s");
        }
        const auto module = presentation.moduleIndicatorPresentation();
        ASSERT_TRUE(module.twoDirectionGraph);
        // Upload takes the upper half of the graph and the first text row, so both parts keep the
        // same order.
        EXPECT_EQ(module.twoDirectionGraph->upperColor.name, "uploadInk");
        EXPECT_EQ(module.textRows[0].symbolName, "arrow.up");
        EXPECT_EQ(module.textRows[1].symbolName, "arrow.down");
    }
}

TEST(NetworkSpeedIndicatorPresentation, NoConnectionIsSaidOnlyWithoutMeasuredInterfaces) {
    const auto none = NetworkSpeedIndicatorPresentation::make(knownState(0, 0, {}), {}, Choice::text);
    EXPECT_EQ(none.tooltip, "No active physical connection.\nUpload: 0 B/s\nDownload: 0 B/s");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The spoken label follows the sentence with a space where the tooltip has a newline.
    EXPECT_EQ(none.accessibilityLabel.rfind("No active physical connection. ", 0), 0u);
    // The rates are zero again, but one measured interface is enough to drop the connection
    // sentence.
    const auto idle = NetworkSpeedIndicatorPresentation::make(knownState(0, 0, {measured(2, "eth0")}), {}, Choice::text);
    EXPECT_EQ(idle.tooltip, "Upload: 0 B/s\nDownload: 0 B/s");
}

TEST(NetworkSpeedPresentation, RowsLineUpAtTheWidthOfTheWidestRate) {
    // The common width is 8 columns: three for the number, a space and four for the unit, so "5
    // B/s" is padded on both sides of the digit. The dash gets seven spaces because it counts as
    // one column, although it takes several bytes in UTF-8. Longer text and text that is not a
    // rate come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"999 GB/s", "999 GB/s"}, {"\u2014", "       \u2014"}, {"12 KB/s", " 12 KB/s"},
        {"5 B/s", "  5  B/s"},    {"1000 KB/s", "1000 KB/s"},  {"odd", "odd"}};
    for (const auto& [text, aligned] : cases) EXPECT_EQ(alignedRateText(text), aligned) << text;
}

TEST(NetworkPopoverPresentation, TextsPerState) {
    EXPECT_EQ(NetworkPopoverPresentation::make(NetworkThroughputState::collecting()),
              (NetworkPopoverPresentation{"\u2014", "\u2014", "Collecting throughput\u2026", "Collecting network throughput"}));
    // One negative rate makes both directions unavailable, even though the upload of 1 is valid by
    // itself.
    EXPECT_EQ(NetworkPopoverPresentation::make(knownState(1, -1, {})),
              (NetworkPopoverPresentation{"\u2014", "\u2014", "Throughput is currently unavailable.",
                                          "Network throughput unavailable"}));
    // The popover keeps two decimals where the menu bar shows whole units: 1234 B/s reads as 1.23
    // KB/s.
    EXPECT_EQ(NetworkPopoverPresentation::make(knownState(1'234, 5'678'900, {})),
              (NetworkPopoverPresentation{"1.23 KB/s", "5.68 MB/s", std::nullopt,
                                          "Current upload: 1.23 KB/s, current download: 5.68 MB/s"}));
}

TEST(NetworkMenuBarPresentation, StoredWordsAndTheAmbrel) {
    EXPECT_EQ(networkMenuBarPresentationFromStoredValue("textAndGraph"), Choice::textAndGraph);
    // An unknown stored word falls back to text, whereas the raw value lookup below returns
    // nothing, so a caller can tell a bad word from a real choice. That lookup is case-sensitive.
    EXPECT_EQ(networkMenuBarPresentationFromStoredValue("bar"), Choice::text);
    EXPECT_FALSE(networkMenuBarPresentationFromRawValue("Graph"));
    EXPECT_EQ(NetworkIndicator::ambrelMenuBarPresentation(Choice::graph), Choice::text);
}

}  // namespace
}  // namespace pelorix

#include "Pelorix/network/NetworkModuleSettingsPage.h"

namespace pelorix {
namespace {

TEST(NetworkModuleSettingsPage, PublicStatusFooterNamesTheConfiguredHost) {
    // User name, port, path and query are dropped, while an IPv6 host keeps its brackets. Without
    // a scheme no host is found, so a bare name gives an empty string.
    const std::vector<std::pair<std::string, std::string>> hosts{
        {"https://echo.example.test/ip?x=1", "echo.example.test"},
        {"https://user@echo.example.test:8443", "echo.example.test"},
        {"https://[2001:db8::1]:443/", "[2001:db8::1]"},
        {"", ""},
        {"echo.example.test", ""}};
    for (const auto& [address, host] : hosts) EXPECT_EQ(NetworkModuleSettingsPage::hostOf(address), host) << address;
    EXPECT_EQ(NetworkModuleSettingsPage::publicStatusFooter("https://echo.example.test/ip"),
              "Off by default. When enabled, Pelorix checks echo.example.test when visible network monitoring starts "
              "and every five minutes thereafter. The service sees your public IP, while Pelorix keeps the result only "
              "in memory. Turning this off stops all lookups.");
}

}  // namespace
}  // namespace pelorix

/*
 * Pins the geometry of the menu bar strip and of the panel origin with exact numbers. The
 * functions take sizes, metrics and fractions and return frames, so no view or screen is needed.
 * Rectangles have their origin at the bottom left with y growing upwards, which is why first rows
 * and first letters have the larger y. Most expected values are sums of insets, element widths and
 * fixed gaps, so changing one of these constants moves several cases at once.
 */
#include <gtest/gtest.h>

#include "Pelorix/modules/ModuleStatusStripLayout.h"

namespace pelorix {
namespace {

ModuleIndicatorMetrics metrics(double inset, double symbol, double text, double labelColumn) {
    ModuleIndicatorMetrics m;
    m.horizontalInset = inset;
    m.symbolWidth = symbol;
    m.textWidth = text;
    m.labelColumnWidth = labelColumn;
    // With 30 slots the graph is 30 points wide, one point for each slot.
    m.graphSlotCount = 30;
    return m;
}

const ModuleIndicatorMetrics cpu = metrics(1, 0, 0, 6);
const ModuleIndicatorMetrics battery = metrics(1, 22, 0, 7);
const ModuleIndicatorMetrics network = metrics(2, 0, 40, 0);

ModuleMenuBarElements elements(bool symbol, bool text, bool bar, bool graph) { return {symbol, text, bar, graph}; }

// A width is two insets, the chosen elements and the gaps between them. The label column counts
// only together with the bar: 1 + 6 + 1 + 5 + 1 = 14 for the CPU bar, but 1 + 30 + 1 = 32 for its
// graph alone. Both together add a gap of 2 and the graph to the first sum, 14 + 2 + 30 = 46.
TEST(ModuleStatusStripLayoutTest, WidthFollowsTheChoice) {
    struct Case {
        const char* name;
        ModuleIndicatorMetrics metrics;
        ModuleMenuBarElements elements;
        double width;
    } cases[] = {
        {"cpu bar", cpu, elements(false, false, true, false), 14},
        {"cpu graph", cpu, elements(false, false, false, true), 32},
        {"cpu bar and graph", cpu, elements(false, false, true, true), 46},
        {"battery symbol", battery, elements(true, false, false, false), 24},
        {"network text and graph", network, elements(false, true, false, true), 2 + 40 + 2 + 30 + 2},
        {"nothing", cpu, elements(false, false, false, false), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(statusItemWidth(c.metrics, c.elements), c.width) << c.name;
}

TEST(ModuleStatusStripLayoutTest, LaysElementsOutLeftToRightInTheContentBand) {
    ModuleIndicatorPresentation everything;
    everything.symbolName = "fan";
    everything.textRows = {{"45°", std::nullopt}};
    everything.barFraction = 0.5;
    everything.graphSamples = {{29, 0.5}};
    ModuleIndicatorMetrics sensors = metrics(1, 16, 30, 7);

    // Each x follows from the element before it: the symbol ends at 17 and the text starts 2
    // further on, at 19. It ends at 49, the label starts at 51 and ends at 58, and the bar follows
    // after a gap of only 1, at 59. The bar ends at 64, so the graph starts at 66. Vertically the
    // 16-point symbol is centred, (22 - 16) / 2 = 3.
    auto tall = layoutStatusStrip({100, 22}, sensors, everything);
    EXPECT_EQ(tall.symbol, (YUpRect{1, 3, 16, 16}));
    EXPECT_EQ(tall.textRows, (YUpRect{19, 1, 30, 20}));
    EXPECT_EQ(tall.labelColumn, (YUpRect{51, 1, 7, 20}));
    EXPECT_EQ(tall.bar, (YUpRect{59, 1, 5, 20}));
    EXPECT_EQ(tall.graph, (YUpRect{66, 1, 30, 20}));
    EXPECT_EQ(tall.nothingToReport, (YUpRect{1, 4, 98, 14}));

    // In a strip 14 high the symbol shrinks to 10 to keep 2 points free above and below, while the
    // text takes the full height.
    auto shallow = layoutStatusStrip({100, 14}, sensors, everything);
    EXPECT_EQ(shallow.symbol, (YUpRect{1, 2, 16, 10}));
    EXPECT_EQ(shallow.textRows, (YUpRect{19, 0, 30, 14}));
}

TEST(ModuleStatusStripLayoutTest, AbsentElementsGetEmptyFramesAndLeaveNoGap) {
    ModuleIndicatorPresentation graphOnly;
    graphOnly.graphSamples = {{29, 0.5}};
    auto frames = layoutStatusStrip({46, 22}, cpu, graphOnly);
    EXPECT_EQ(frames.labelColumn, YUpRect{});
    EXPECT_EQ(frames.bar, YUpRect{});
    EXPECT_EQ(frames.graph.x, 1) << "the graph moves left by the bar's width plus 2";

    auto dashOnly = layoutStatusStrip({14, 22}, cpu, ModuleIndicatorPresentation::nothingToReport("Collecting"));
    EXPECT_EQ(dashOnly.graph, YUpRect{});
    EXPECT_EQ(dashOnly.symbol, YUpRect{});
    EXPECT_EQ(dashOnly.nothingToReport, (YUpRect{1, 4, 12, 14}));

    ModuleIndicatorPresentation twoDirection;
    // A graph without slots still reserves its full width.
    twoDirection.twoDirectionGraph = ModuleTwoDirectionGraph{};
    EXPECT_EQ(layoutStatusStrip({46, 22}, cpu, twoDirection).graph.width, 30);
}

TEST(ModuleStatusStripLayoutTest, TextRowsSplitTheHeightAndMakeRoomForSymbols) {
    // Each row gets half the height, the first one on top at y 10. A symbol takes a 10-point
    // square and a gap of 2, leaving 40 - 12 = 28 for its label; the row without one keeps the
    // full width.
    auto frames = layoutTextRows({40, 20}, {true, false});
    EXPECT_EQ(frames.symbols[0], (YUpRect{0, 10, 10, 10}));
    EXPECT_EQ(frames.labels[0], (YUpRect{12, 10, 28, 10}));
    EXPECT_EQ(frames.labels[1], (YUpRect{0, 0, 40, 10}));
    auto narrow = layoutTextRows({8, 14}, {true, true});
    // 8 - 12 would be negative, so the width stops at zero.
    EXPECT_EQ(narrow.labels[0].width, 0);
    EXPECT_EQ(narrow.labels[1].y, 0);
}

TEST(ModuleStatusStripLayoutTest, LabelLettersStackFromTheTopAndShrinkWithTheirCount) {
    EXPECT_NEAR(labelLetterPointSize(3), 6.67, 0.01);
    EXPECT_EQ(labelLetterPointSize(4), 5);
    // A count of zero gives the same size as a single letter, 20 / 1, instead of dividing by zero.
    EXPECT_EQ(labelLetterPointSize(0), 20);
    // Three letters share 18 points, 6 each, and a letter 4 high is centred in its share: the
    // first sits at 12 + 1 = 13, the last at 0 + 1 = 1.
    auto first = labelLetterOrigin({6, 18}, 3, 0, {4, 4});
    auto last = labelLetterOrigin({6, 18}, 3, 2, {4, 4});
    EXPECT_EQ(first, (platform::Point{1, 13}));
    EXPECT_EQ(last, (platform::Point{1, 1}));
}

TEST(ModuleStatusStripLayoutTest, FillBarNeverDropsBelowOnePoint) {
    EXPECT_EQ(fillBarFillFrame({5, 20}, 0), (YUpRect{0, 0, 5, 1}));
    EXPECT_EQ(fillBarFillFrame({5, 20}, 1), (YUpRect{0, 0, 5, 20}));
    EXPECT_EQ(fillBarCornerRadius({5, 20}), 1.5);
    EXPECT_EQ(fillBarCornerRadius({2, 20}), 1);
}

TEST(ModuleStatusStripLayoutTest, MiniGraphBarsSitInTheirSlots) {
    // Bars come back in the order of the samples, not of their slots, so the bar of slot 10 is
    // last. Heights are the fraction times 20, with a minimum of 1.
    auto bars = miniGraphBars({30, 20}, 30, {{0, 0}, {29, 0.5}, {10, 1.5}});
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], (YUpRect{0, 0, 1, 1}));
    EXPECT_EQ(bars[1], (YUpRect{29, 0, 1, 10}));
    EXPECT_EQ(bars[2].height, 30) << "not clamped";
    EXPECT_TRUE(miniGraphBars({30, 20}, 0, {{0, 1}}).empty());
    EXPECT_TRUE(miniGraphBars({0, 20}, 30, {{0, 1}}).empty());
}

TEST(ModuleStatusStripLayoutTest, TwoDirectionBarsAreClampedAroundTheMidline) {
    ModuleTwoDirectionGraph graph;
    graph.graphSlots = {{3, 2, -1}, {4, 0.5, 0.25}};
    // Slots are 60 / 30 = 2 wide, so slot 3 starts at x 6. A full bar is 9 high, one less than the
    // half height of 10. Lower bars hang from the midline: 0.25 * 9 = 2.25, so y is 10 - 2.25 =
    // 7.75.
    auto bars = twoDirectionGraphBars({60, 20}, 30, graph);
    EXPECT_EQ(bars.midlineY, 10);
    ASSERT_EQ(bars.upper.size(), 2u);
    EXPECT_EQ(bars.upper[0], (YUpRect{6, 10, 2, 9})) << "2 is drawn as the full half height";
    ASSERT_EQ(bars.lower.size(), 1u) << "a negative lower fraction draws nothing";
    EXPECT_EQ(bars.lower[0], (YUpRect{8, 7.75, 2, 2.25}));

    auto empty = twoDirectionGraphBars({60, 20}, 30, ModuleTwoDirectionGraph{});
    EXPECT_EQ(empty.midlineY, 10);
    EXPECT_TRUE(empty.upper.empty());
}

// The panel's top edge meets the anchor's bottom edge, 780 - 400 = 380, and its centre lies under
// the anchor's, 510 - 160 = 350. A margin of 8 holds at the left, right and bottom: 1000 - 320 - 8
// = 672. At the top the limit is the visible edge itself, 800 - 400 = 400. When a panel fits
// neither way, the lower bound decides, giving 8.
TEST(PanelOriginTest, CentresUnderTheAnchorAndKeepsInsideTheVisibleFrame) {
    const YUpRect visible{0, 0, 1000, 800};
    struct Case {
        const char* name;
        platform::Size size;
        YUpRect anchor;
        platform::Point origin;
    } cases[] = {
        {"centred below", {320, 400}, {500, 780, 20, 20}, {350, 380}},
        {"kept off the right edge", {320, 400}, {980, 780, 20, 20}, {672, 380}},
        {"kept off the left edge", {320, 400}, {0, 780, 20, 20}, {8, 380}},
        {"too tall: the bottom bound wins", {320, 900}, {500, 780, 20, 20}, {350, 8}},
        {"too wide: the left bound wins", {1200, 400}, {500, 780, 20, 20}, {8, 380}},
        {"no margin at the top", {320, 400}, {500, 1300, 20, 20}, {350, 400}},
        {"halves round away from zero", {321, 400}, {500, 780, 20, 20}, {350, 380}},
    };
    for (const auto& c : cases) EXPECT_EQ(panelOrigin(c.size, c.anchor, visible), c.origin) << c.name;
}

}  // namespace
}  // namespace pelorix

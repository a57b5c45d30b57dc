/*
 * Checks three pieces of placement logic by plain values, with no X server or window. One turns
 * the reserved space at the top of the screen and the strip's own strut into the strip's offset,
 * another measures how far down the docks along a monitor's top edge reach, and the last decides
 * from environment values whether to go through XWayland. The tests are tables of named or traced
 * rows. Only the offset rows are sequences, since there an answer may depend on the calls before
 * it.
 */
#include "platform/views/X11PanelStruts.h"

#include <gtest/gtest.h>
#include <vector>

namespace pelorix::platform::views {
namespace {

TEST(DockTopPlacementTest, PlacesUnderOtherPanelsWithoutCountingItsOwnStrut) {
    struct Step {
        // The work area's top first, empty when nobody publishes one, then the bottom of the other
        // docks.
        TopReservations reservations;
        // The bottom of the strip's own strut at the time of the call, counted from the screen's
        // top; 0 before it has one.
        int strut;
        int expectedOffset;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"bare X server", {{{0, 0}, 0, 0}, {{24, 0}, 24, 0}}},
        {"no work area published", {{{std::nullopt, 30}, 0, 30}}},
        {"a dock with a strut",
         {{{30, 30}, 0, 30}, {{54, 30}, 54, 30}, {{54, 30}, 54, 30}}},
        // The work area still showing our old strut after we moved up is stale, not a new panel.
        {"the other dock goes away",
         {{{30, 30}, 0, 30}, {{54, 30}, 54, 30}, {{54, 0}, 54, 0}, {{54, 0}, 24, 0}, {{24, 0}, 24, 0}}},
        // A panel drawn by the compositor shows only in the work area; once our strut is below
        // it, the work area is ours and must not lift or lower the strip.
        {"desktop-drawn panel", {{{32, 0}, 0, 32}, {{56, 0}, 56, 32}, {{56, 0}, 56, 32}}},
        {"a taller panel comes later", {{{0, 0}, 0, 0}, {{40, 40}, 24, 40}, {{64, 40}, 64, 40}}},
        // Moved to a monitor whose own work area nobody publishes: the panel drawn on the other
        // monitor stays behind.
        {"desktop-drawn panel on the monitor left behind",
         {{{32, 0}, 0, 32}, {{56, 0}, 56, 32}, {{std::nullopt, 0}, 56, 0}, {{std::nullopt, 0}, 24, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One object serves all steps of a case, as the inputs alone do not settle the result:
        // work area 24 with strut 24 gives 0 on the bare server, yet 56 with 56 gives 32 after an
        // earlier step saw a work area of 32 without a strut.
        DockTopPlacement placement;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(placement.offsetFor(c.steps[i].reservations, c.steps[i].strut), c.steps[i].expectedOffset);
        }
    }
}

TEST(TopPanelsBottomTest, CountsTheDocksAlongTheMonitorsTopEdgeAsTheyStand) {
    // Starts at x 1024, so a dock at x 0 with width 1024 ends just where this monitor begins and
    // must not count.
    const DeviceRect monitor{1024, 0, 1024, 768};
    struct Case {
        const char* name;
        std::vector<DeviceRect> docks;
        int expected;
    };
    // The result is the lowest bottom edge of the docks that count: sliding in gives -10 + 30 =
    // 20, and stacked panels give 30 + 26 = 56 in either order. A dock 500 tall passes the middle
    // at 384 and gives 0.
    const Case cases[] = {
        {"no docks", {}, 0},
        {"a panel at the top", {{1024, 0, 1024, 30}}, 30},
        {"a hidden panel above the screen and its 3-px edge", {{1024, -32, 1024, 30}, {1024, 0, 1024, 3}}, 3},
        {"a panel sliding in, partly above the screen", {{1024, -10, 1024, 30}}, 20},
        {"the shown panel and its edge moved far off", {{1024, 0, 1024, 30}, {-9999, -9999, 1024, 3}}, 30},
        {"two panels stacked, listed bottom first", {{1024, 30, 1024, 26}, {1024, 0, 1024, 30}}, 56},
        {"a short panel in the middle of the top edge", {{1400, 0, 300, 40}}, 40},
        {"a panel on the other monitor", {{0, 0, 1024, 30}}, 0},
        {"a panel on the bottom edge", {{1024, 738, 1024, 30}}, 0},
        {"a side panel from the top down", {{1024, 0, 48, 768}}, 0},
        {"a panel below a gap", {{1024, 10, 1024, 30}}, 0},
        {"a dock reaching past the middle", {{1024, 0, 1024, 500}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topPanelsBottom(c.docks, monitor), c.expected);
    }
    // The result is measured from the monitor's own top: the dock ends at 130, and 130 - 100 = 30.
    EXPECT_EQ(topPanelsBottom({{0, 100, 1024, 30}}, DeviceRect{0, 100, 1024, 768}), 30) << "a monitor below another";
}

TEST(PrefersXWaylandTest, OnlyOnWaylandSessionsWithAnXDisplayAndNoPlatformChosen) {
    struct Case {
        const char* qpa;
        const char* sessionType;
        const char* waylandDisplay;
        bool xReachable;
        bool expected;
    };
    // Either Wayland sign is enough, so a display name outweighs session type "x11". An empty
    // string counts as unset, both for the platform and for the display.
    const Case cases[] = {
        {nullptr, "wayland", nullptr, true, true},
        {nullptr, nullptr, "wayland-0", true, true},
        {"", "x11", "wayland-0", true, true},
        {nullptr, "wayland", "wayland-0", false, false},
        {"wayland", "wayland", "wayland-0", true, false},
        {"offscreen", "wayland", nullptr, true, false},
        {nullptr, "x11", nullptr, true, false},
        {nullptr, "x11", "", true, false},
        {nullptr, nullptr, nullptr, true, false},
    };
    for (const auto& c : cases) {
        // Null prints as "-" and an empty string as nothing, which keeps the two apart in a
        // failure message.
        SCOPED_TRACE(testing::Message() << (c.qpa ? c.qpa : "-") << ' ' << (c.sessionType ? c.sessionType : "-") << ' '
                                        << (c.waylandDisplay ? c.waylandDisplay : "-") << ' ' << c.xReachable);
        EXPECT_EQ(prefersXWayland(c.qpa, c.sessionType, c.waylandDisplay, c.xReachable), c.expected);
    }
}

}  // namespace
}  // namespace pelorix::platform::views

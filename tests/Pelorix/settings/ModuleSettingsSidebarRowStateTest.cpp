/*
 * Checks how a module's availability and its stored placement combine into the sidebar row: status
 * text, switch state, help text and whether the row is listed. Each row state is computed from the
 * preferences passed in, so the tests first arrange placements and then ask for the state. The
 * switch depends on the other modules too, because the last visible one must stay on.
 */
#include "Pelorix/settings/ModuleSettingsSidebarRowState.h"

#include <gtest/gtest.h>

#include "Pelorix/preferences/AppPreferences.h"
#include "tests/Pelorix/app/AppTestSupport.h"

namespace pelorix {
namespace {

using State = ModuleSettingsSidebarRowState;

TEST(ModuleSettingsSidebarRowState, StatusFollowsAvailabilityThenPlacement) {
    struct Case {
        ModuleIdentity identity;
        bool available;
        ModulePlacement placement;
        std::string_view status;
        bool shown;
    };
    // The first case is placed in The Ambrel yet expects "Unavailable" and not shown, so
    // availability is decided before placement. The last two share the standalone placement but
    // differ in text, since the date module has its own wording.
    const Case cases[] = {
        {ModuleIdentity::cpu, false, ModulePlacement::inAmbrel, "Unavailable", false},
        {ModuleIdentity::cpu, true, ModulePlacement::hidden, "Hidden", false},
        {ModuleIdentity::cpu, true, ModulePlacement::inAmbrel, "Shown in The Ambrel", true},
        {ModuleIdentity::cpu, true, ModulePlacement::standalone, "Shown as its own menu bar item", true},
        {ModuleIdentity::date, true, ModulePlacement::standalone, "Shown in the menu bar", true},
    };
    for (const auto& c : cases) {
        // Fresh preferences for each case keep a placement set by one row from affecting the next,
        // and leave other modules visible.
        auto preferences = testing::makeTestPreferences();
        preferences->setPlacement(c.placement, c.identity);
        const auto state = moduleSettingsSidebarRowState(c.identity, c.available, *preferences);
        EXPECT_EQ(state.statusText, c.status);
        EXPECT_EQ(state.isShown, c.shown) << c.status;
        // Equality with availability holds only while another module is visible. The hidden CPU
        // case therefore also expects an enabled switch, as that is how it gets shown again.
        EXPECT_EQ(state.isToggleEnabled, c.available) << c.status << ": other modules are visible";
        EXPECT_EQ(state.toggleHelp, c.available ? c.status : State::unavailableHelp);
        EXPECT_TRUE(state.isListed) << c.status;
    }
    EXPECT_EQ(moduleSettingsSidebarRowState(ModuleIdentity::network, true, *testing::makeTestPreferences())
                  .toggleAccessibilityLabel,
              "Show Network");
}

TEST(ModuleSettingsSidebarRowState, TheLastVisibleModuleCannotBeSwitchedOff) {
    auto preferences = testing::makeTestPreferences();
    for (auto identity : allModuleIdentities) {
        // CPU keeps the placement it starts with, which leaves it as the sole visible module.
        if (identity != ModuleIdentity::cpu) preferences->setPlacement(ModulePlacement::hidden, identity);
    }
    const auto last = moduleSettingsSidebarRowState(ModuleIdentity::cpu, true, *preferences);
    EXPECT_TRUE(last.isShown);
    EXPECT_FALSE(last.isToggleEnabled);
    EXPECT_EQ(last.toggleHelp, State::lastVisibleHelp);

    // Memory was hidden by the loop. Switching it on adds a visible module, so the last-visible
    // rule does not apply and the help falls back to the status text.
    const auto hidden = moduleSettingsSidebarRowState(ModuleIdentity::memory, true, *preferences);
    EXPECT_TRUE(hidden.isToggleEnabled) << "a hidden, available module can always be shown";
    EXPECT_EQ(hidden.toggleHelp, "Hidden");
}

TEST(ModuleSettingsSidebarRowState, OnlyTheBatteryRowGoesAwayWhenUnavailable) {
    auto preferences = testing::makeTestPreferences();
    EXPECT_FALSE(moduleSettingsSidebarRowState(ModuleIdentity::battery, false, *preferences).isListed);
    EXPECT_TRUE(moduleSettingsSidebarRowState(ModuleIdentity::battery, true, *preferences).isListed);
    // Sensors stand for the modules whose row stays listed while unavailable, in contrast to the
    // battery.
    EXPECT_TRUE(moduleSettingsSidebarRowState(ModuleIdentity::sensors, false, *preferences).isListed);
    EXPECT_EQ(moduleUnavailableHeadline(ModuleIdentity::gpu), "GPU is unavailable on this computer");
    EXPECT_EQ(moduleUnavailableExplanation(ModuleIdentity::battery), "Pelorix could not find an internal battery.");
    EXPECT_EQ(moduleUnavailableExplanation(ModuleIdentity::gpu), "This module is not supported by the current hardware.");
}

}  // namespace
}  // namespace pelorix

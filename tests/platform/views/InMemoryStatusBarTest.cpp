/*
 * Checks that the in-memory status bar lists live items newest first and lets a test click an item
 * by name and read back the last menu it was asked to pop up.
 */
#include "platform/InMemoryStatusBar.h"

#include <gtest/gtest.h>

namespace pelorix::platform {
namespace {

TEST(InMemoryStatusBar, KeepsItemsNewestLeftmostAndForgetsDestroyedOnes) {
    InMemoryStatusBar bar;
    auto date = bar.makeItem("Quarvel.MenuBarDate", 80);
    auto cpu = bar.makeItem("Quarvel.CPUUsageIndicator", 30);
    EXPECT_EQ(bar.autosaveNames(), (std::vector<std::string>{"Quarvel.CPUUsageIndicator", "Quarvel.MenuBarDate"}));
    EXPECT_EQ(cpu->height(), bar.thickness());

    cpu.reset();
    EXPECT_EQ(bar.autosaveNames(), (std::vector<std::string>{"Quarvel.MenuBarDate"}));
    // This counts creations, not live items, so destroying one leaves it at 2.
    EXPECT_EQ(bar.itemsMade(), 2);
}

TEST(InMemoryStatusBar, DrivesClicksAndRecordsMenus) {
    InMemoryStatusBar bar;
    auto item = bar.makeItem("Quarvel.MenuBarDate", 80);
    bool secondary = false;
    item->setClickHandler([&](const StatusItemClick& click) { secondary = click.isSecondary(); });
    // The button is left, so only the control modifier can make this click secondary.
    bar.item("Quarvel.MenuBarDate")->click(StatusItemClick{MouseButton::left, controlModifier, {}});
    EXPECT_TRUE(secondary);

    item->popUpMenu(Menu("", {MenuItem::withAction("Settings…", [] {})}), {0, 28});
    ASSERT_TRUE(bar.item("Quarvel.MenuBarDate")->lastMenu().has_value());
    EXPECT_EQ(bar.item("Quarvel.MenuBarDate")->lastMenu()->outline(), std::vector<std::string>{"Settings…"});
    EXPECT_EQ(bar.item("Quarvel.MenuBarDate")->lastMenuLocation(), (Point{0, 28}));
}

}  // namespace
}  // namespace pelorix::platform

/*
 * Checks the menus built for status items and the main menu: their order, key equivalents and
 * actions. The commands are made with plain callbacks, so triggering an item shows up in a local
 * counter. One test also pins ownership, as a menu must go on working after the caller has let go
 * of the commands object. The context menu wrapper is tested apart, with a builder that counts its
 * calls.
 */
#include "Pelorix/app/AppCommands.h"

#include <gtest/gtest.h>

#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/app/StatusItemActionMenuItem.h"
#include "Pelorix/modules/StatusItemContextMenu.h"

namespace pelorix {
namespace {

using platform::MenuItem;

// Looks at the top level only, not into submenus. The result refers into the menu, which must
// outlive it, so don't pass a temporary. A missing title throws, which fails the test at the
// lookup.
const MenuItem& itemTitled(const platform::Menu& menu, const std::string& title) {
    for (const auto& item : menu.items) {
        if (item.title == title) return item;
    }
    throw std::runtime_error("no item " + title);
}

TEST(AppCommands, StatusMenuWithoutItemsHasSettingsSeparatorQuit) {
    auto commands = AppCommands::make([] {}, [] {});
    const auto menu = commands->makeStatusMenu();
    EXPECT_EQ(menu.outline(), (std::vector<std::string>{"Settings\u2026", "-", "Quit Pelorix"}));
    EXPECT_EQ(menu.items[0].keyEquivalent, ",");
    EXPECT_EQ(menu.items[2].keyEquivalent, "q");
    EXPECT_EQ(menu.title, "");
}

TEST(AppCommands, LeadingItemsComeFirstThenASeparator) {
    auto commands = AppCommands::make([] {}, [] {});
    int moves = 0;
    // The second separator appears only because there is a leading item; without one the menu
    // starts at Settings.
    const auto menu = commands->makeStatusMenu({StatusItemActionMenuItem("Move to The Ambrel", [&] { ++moves; })});
    EXPECT_EQ(menu.outline(),
              (std::vector<std::string>{"Move to The Ambrel", "-", "Settings\u2026", "-", "Quit Pelorix"}));
    EXPECT_TRUE(menu.items[0].keyEquivalent.empty());
    menu.items[0].trigger();
    EXPECT_EQ(moves, 1);
}

TEST(AppCommands, MenusKeepTheirCommandTargetAlive) {
    int settings = 0;
    int quits = 0;
    auto commands = AppCommands::make([&] { ++settings; }, [&] { ++quits; });
    // Observes the commands without owning them, so only the menu can keep them alive after the
    // reset.
    std::weak_ptr<AppCommands> watch = commands;
    const platform::Menu menu = commands->makeStatusMenu();  // a plain copy, as a status item gets it
    commands.reset();

    // The items must hold a strong reference; with a weak one the object would be gone here and
    // both triggers below would count nothing.
    EXPECT_FALSE(watch.expired());
    itemTitled(menu, "Settings\u2026").trigger();
    itemTitled(menu, "Quit Pelorix").trigger();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quits, 1);
}

TEST(AppCommands, MainMenuHasAppFileAndEditMenus) {
    auto commands = AppCommands::make([] {}, [] {});
    const auto menu = commands->mainMenu();
    // Asserted rather than expected, because the lines below index all three items.
    ASSERT_EQ(menu.items.size(), 3U);
    EXPECT_EQ(menu.items[0].title, "");
    EXPECT_EQ(menu.items[0].submenu->outline(), (std::vector<std::string>{"Settings\u2026", "-", "Quit Pelorix"}));
    EXPECT_EQ(menu.items[1].submenu->outline(), (std::vector<std::string>{"Close Window"}));
    EXPECT_EQ(menu.items[1].submenu->items[0].standardAction, platform::StandardMenuAction::closeWindow);

    const auto& edit = *menu.items[2].submenu;
    EXPECT_EQ(edit.title, "Edit");
    EXPECT_EQ(edit.outline(),
              (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "-", "Select All"}));
    // Redo answers Shift together with the primary modifier, Undo the primary modifier alone.
    EXPECT_EQ(itemTitled(edit, "Undo").keyEquivalent, "z");
    // Shift is expressed by the capital letter, so changing its case would give Redo the same
    // shortcut as Undo.
    EXPECT_EQ(itemTitled(edit, "Redo").keyEquivalent, "Z");
}

TEST(StatusItemContextMenu, BuildsAFreshMenuOnEveryRequest) {
    int builds = 0;
    StatusItemContextMenu contextMenu([&] {
        ++builds;
        // The title carries the build number, so a cached menu would show "1" twice.
        return platform::Menu("", {MenuItem::withAction(std::to_string(builds), [] {})});
    });
    EXPECT_EQ(contextMenu.makeMenu().outline(), std::vector<std::string>{"1"});
    EXPECT_EQ(contextMenu.makeMenu().outline(), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace pelorix

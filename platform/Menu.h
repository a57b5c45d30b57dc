#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelorix::platform {

// Commands that act on whatever window or text field has the focus, like the standard editing
// commands of a desktop. A menu item with one of these has no action of its own.
enum class StandardMenuAction { none, closeWindow, undo, redo, cut, copy, paste, selectAll };

struct Menu;

// One entry of a menu. A menu is described as plain data so that the code that decides what a
// menu holds needs no widget toolkit; platform/views turns it into a real menu when it is shown.
struct MenuItem {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    std::string title;
    // The key that triggers the item together with the primary modifier (Control here): "q"
    // means Ctrl+Q. An upper-case letter adds Shift ("Z" is Ctrl+Shift+Z). Empty for none.
    std::string keyEquivalent;
    std::function<void()> action;
    StandardMenuAction standardAction = StandardMenuAction::none;
    std::shared_ptr<Menu> submenu;
    std::string accessibilityLabel;

    static MenuItem separator() {
        MenuItem item;
        item.kind = Kind::separator;
        return item;
    }
    static MenuItem withAction(std::string title, std::function<void()> action, std::string keyEquivalent = {}) {
        MenuItem item;
        item.title = std::move(title);
        item.keyEquivalent = std::move(keyEquivalent);
        item.action = std::move(action);
        return item;
    }
    static MenuItem standard(std::string title, StandardMenuAction what, std::string keyEquivalent) {
        MenuItem item;
        item.title = std::move(title);
        item.keyEquivalent = std::move(keyEquivalent);
        item.standardAction = what;
        return item;
    }
    static MenuItem withSubmenu(std::string title, std::shared_ptr<Menu> submenu) {
        MenuItem item;
        item.kind = Kind::submenu;
        item.title = std::move(title);
        item.submenu = std::move(submenu);
        return item;
    }

    // Runs the item's own action; items without one (separators, submenus, standard actions)
    // do nothing here.
    void trigger() const {
        if (action) action();
    }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    // Whatever the menu's actions need to stay alive for as long as the menu is shown.
    std::shared_ptr<const void> keepAlive;

    Menu() = default;
    Menu(std::string title, std::vector<MenuItem> items) : title(std::move(title)), items(std::move(items)) {}

    // The titles of the entries, separators as "-": handy for checking a menu's shape.
    std::vector<std::string> outline() const {
        std::vector<std::string> titles;
        for (const auto& item : items) titles.push_back(item.kind == MenuItem::Kind::separator ? "-" : item.title);
        return titles;
    }
};

}  // namespace pelorix::platform

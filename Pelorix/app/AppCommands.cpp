#include "Pelorix/app/AppCommands.h"

#include <string>

#include "Pelorix/app/CommandMenu.h"

namespace pelorix {

using platform::Menu;
using platform::MenuItem;
using platform::StandardMenuAction;

namespace {

// Items hold their target weakly: the menu, not the item, keeps the commands alive.
MenuItem commandItem(std::string title, const std::shared_ptr<AppCommands>& target,
                     void (AppCommands::*command)() const, std::string keyEquivalent) {
    std::weak_ptr<AppCommands> weakTarget = target;
    return MenuItem::withAction(
        std::move(title),
        [weakTarget, command] {
            if (auto strong = weakTarget.lock()) ((*strong).*command)();
        },
        std::move(keyEquivalent));
}

}  // namespace

std::shared_ptr<AppCommands> AppCommands::make(std::function<void()> openSettingsAction,
                                               std::function<void()> quitAction) {
    return std::shared_ptr<AppCommands>(new AppCommands(std::move(openSettingsAction), std::move(quitAction)));
}

AppCommands::AppCommands(std::function<void()> openSettingsAction, std::function<void()> quitAction)
    : openSettingsAction_(std::move(openSettingsAction)), quitAction_(std::move(quitAction)) {}

void AppCommands::openSettings() const {
    if (openSettingsAction_) openSettingsAction_();
}

void AppCommands::quit() const {
    if (quitAction_) quitAction_();
}

CommandMenu AppCommands::makeStatusMenu(std::vector<MenuItem> items) {
    auto self = shared_from_this();
    CommandMenu menu(self);
    const bool hasLeadingItems = !items.empty();
    for (auto& item : items) menu.items.push_back(std::move(item));
    if (hasLeadingItems) menu.items.push_back(MenuItem::separator());
    menu.items.push_back(commandItem("Settings\u2026", self, &AppCommands::openSettings, ","));
    menu.items.push_back(MenuItem::separator());
    menu.items.push_back(commandItem(std::string("Quit ") + applicationName, self, &AppCommands::quit, "q"));
    return menu;
}

CommandMenu AppCommands::mainMenu() {
    CommandMenu menu(shared_from_this());
    menu.items.push_back(MenuItem::withSubmenu("", std::make_shared<Menu>(makeStatusMenu())));

    auto file = std::make_shared<Menu>(
        "File", std::vector{MenuItem::standard("Close Window", StandardMenuAction::closeWindow, "w")});
    menu.items.push_back(MenuItem::withSubmenu("File", file));

    auto edit = std::make_shared<Menu>("Edit", std::vector{
                                                   MenuItem::standard("Undo", StandardMenuAction::undo, "z"),
                                                   MenuItem::standard("Redo", StandardMenuAction::redo, "Z"),
                                                   MenuItem::separator(),
                                                   MenuItem::standard("Cut", StandardMenuAction::cut, "x"),
                                                   MenuItem::standard("Copy", StandardMenuAction::copy, "c"),
                                                   MenuItem::standard("Paste", StandardMenuAction::paste, "v"),
                                                   MenuItem::separator(),
                                                   MenuItem::standard("Select All", StandardMenuAction::selectAll, "a"),
                                               });
    menu.items.push_back(MenuItem::withSubmenu("Edit", edit));
    return menu;
}

}  // namespace pelorix

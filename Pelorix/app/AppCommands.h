#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Menu.h"

namespace pelorix {

struct CommandMenu;

// The target of the Settings and Quit commands. What they do is decided by the owner (the
// application controller); this object only builds the menus that carry them. Main thread only.
class AppCommands : public std::enable_shared_from_this<AppCommands> {
public:
    // The application's fixed name in the Quit item; deliberately not read from the bundle.
    static constexpr const char* applicationName = "Pelorix";

    static std::shared_ptr<AppCommands> make(std::function<void()> openSettingsAction, std::function<void()> quitAction);

    void openSettings() const;
    void quit() const;

    // The given items (then a separator when there was one), "Settings…", a separator and
    // "Quit Pelorix". The menu keeps this object alive.
    CommandMenu makeStatusMenu(std::vector<platform::MenuItem> items = {});
    // The application menu (Settings, Quit), File ▸ Close Window and the Edit commands.
    CommandMenu mainMenu();

private:
    AppCommands(std::function<void()> openSettingsAction, std::function<void()> quitAction);

    std::function<void()> openSettingsAction_;
    std::function<void()> quitAction_;
};

}  // namespace pelorix

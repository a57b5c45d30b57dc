#pragma once

#include <memory>

#include "platform/Menu.h"

namespace pelorix {

class AppCommands;

// A menu whose items target an AppCommands. The items refer to their target weakly; the menu
// holds it (also through `keepAlive`, so any copy of the menu, and the toolkit menu built from
// it, keeps it alive).
struct CommandMenu : platform::Menu {
    std::shared_ptr<AppCommands> commands;

    explicit CommandMenu(std::shared_ptr<AppCommands> target) : commands(std::move(target)) { keepAlive = commands; }
};

}  // namespace pelorix

#pragma once

#include <functional>
#include <string>

#include "platform/Menu.h"

namespace pelorix {

// A menu entry that runs a closure, for the module-specific entries of a context menu (moving a
// module into or out of The Ambrel). No key equivalent.
struct StatusItemActionMenuItem : platform::MenuItem {
    StatusItemActionMenuItem(std::string title, std::function<void()> perform) {
        this->title = std::move(title);
        this->action = std::move(perform);
    }
};

}  // namespace pelorix

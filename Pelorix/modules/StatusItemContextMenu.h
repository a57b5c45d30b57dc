#pragma once

#include <functional>

#include "platform/Menu.h"

namespace pelorix {

// How a status item's controller asks for its context menu. The menu is built anew on every
// request, so it reflects the state of that moment.
class StatusItemContextMenuPresenting {
public:
    virtual ~StatusItemContextMenuPresenting() = default;
    virtual platform::Menu makeMenu() const = 0;
};

class StatusItemContextMenu final : public StatusItemContextMenuPresenting {
public:
    explicit StatusItemContextMenu(std::function<platform::Menu()> builder) : builder_(std::move(builder)) {}

    platform::Menu makeMenu() const override { return builder_ ? builder_() : platform::Menu{}; }

private:
    std::function<platform::Menu()> builder_;
};

}  // namespace pelorix

#pragma once

#include <functional>
#include <memory>

#include "Pelorix/modules/ModuleViewContent.h"
#include "platform/Published.h"

namespace pelorix::views {

// A popover view whose stages, rings or dials animate: it settles them at once and starts no
// timer while reduce motion is on.
class ReduceMotionFollowing {
public:
    virtual ~ReduceMotionFollowing() = default;
    virtual void setReduceMotion(bool reduceMotion) = 0;
};

// Keeps a popover content in step with the desktop's reduce-motion setting for as long as its
// widget lives: the current value at once, then every change. Content whose widget does not
// follow reduce motion is left alone.
void followReduceMotion(const ModuleViewContent* content, platform::Published<bool>& reduceMotion);

// A module's popover factory wrapped so that every popover it makes follows the setting.
template <typename Coordinator>
auto followingReduceMotion(
    platform::Published<bool>& reduceMotion,
    std::function<std::unique_ptr<ModuleViewContent>(Coordinator&, std::function<void()>)> makePopoverContent) {
    return [&reduceMotion, makePopoverContent = std::move(makePopoverContent)](Coordinator& coordinator,
                                                                               std::function<void()> dismiss) {
        auto content = makePopoverContent(coordinator, std::move(dismiss));
        followReduceMotion(content.get(), reduceMotion);
        return content;
    };
}

}  // namespace pelorix::views

#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Pelorix/modules/ModuleViewContent.h"

namespace pelorix {

// What the date controller hands to each calendar popover it opens. Every operation holds the
// controller weakly and does nothing once it is gone; contentHeightDidChange is bound to the one
// popover it was made for and ignores reports once another one is presented.
struct DatePopoverHooks {
    // Closes the popover, also while it is held open (an action finished).
    std::function<void()> closePopover;
    // Closes it unless an action holds it open (Escape, a click elsewhere).
    std::function<void()> closePopoverUnlessSuppressed;
    // Holds the popover open while an action runs or shows its alert.
    std::function<void(bool)> setDismissalSuppressed;
    // Brings the popover's window to the front and gives it the keyboard, before an alert.
    std::function<void()> activatePopover;
    // The content's own height in points; ignored unless finite and positive.
    std::function<void(double)> contentHeightDidChange;
    // The controller's wall clock.
    std::function<std::chrono::system_clock::time_point()> now;
};

// Builds the popover's content for one presentation; an empty factory means the date has no
// popover (left clicks do nothing).
using DatePopoverFactory = std::function<std::unique_ptr<ModuleViewContent>(DatePopoverHooks)>;

}  // namespace pelorix

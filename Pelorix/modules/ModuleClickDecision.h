#pragma once

#include "platform/StatusBar.h"

namespace pelorix {

// The modifier keys of a click, free of any toolkit. On Linux the Command key of the original
// design is the Meta (Super) key; Control is Control.
struct ClickModifiers {
    bool command = false;
    bool control = false;

    friend bool operator==(const ClickModifiers&, const ClickModifiers&) = default;
};

inline ClickModifiers clickModifiersOf(const platform::StatusItemClick& click) {
    return {.command = click.hasModifier(platform::commandModifier),
            .control = click.hasModifier(platform::controlModifier)};
}

// What a click on a module's status item or Ambrel segment leads to.
enum class ModuleClickAction {
    ignore,                  // Command-click, no anchor, or inside the reopen debounce
    showContextMenu,         // Control-click or secondary (right) click
    bringDetachedToFront,    // the popover lives in its floating window
    dismissPopover,          // the attached popover is shown
    showPopover,
};

struct ModuleClickContext {
    ClickModifiers modifiers;
    bool isSecondary = false;
    bool hasAnchor = false;
    bool hasDetachedWindow = false;
    bool isPopoverShown = false;
    // Seconds between now and the end of the last popover presentation (any sign).
    double secondsSinceLastPopoverEnd = 0;
};

// A click right after a popover closed is the same click that closed it (the transient popover
// ends on mouse-down, the item acts on mouse-up): reopening then would flicker.
inline constexpr double popoverReopenDebounceSeconds = 0.1;

ModuleClickAction decideModuleClick(const ModuleClickContext& context);

// Whether a click records an engagement of its item or segment: every action that reaches the
// popover. The context menu records one under its own entry point.
constexpr bool recordsPopoverEngagement(ModuleClickAction action) {
    return action == ModuleClickAction::bringDetachedToFront || action == ModuleClickAction::dismissPopover ||
           action == ModuleClickAction::showPopover;
}

}  // namespace pelorix

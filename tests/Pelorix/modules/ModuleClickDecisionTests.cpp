/*
 * Checks, in one table, which action decideModuleClick picks from the modifiers, the button, what
 * is on screen and the time since the popover closed.
 */
#include <gtest/gtest.h>

#include "Pelorix/modules/ModuleClickDecision.h"

namespace pelorix {
namespace {

// Rows with several conditions set fix the priority: command beats control and the right button, a
// menu request beats a missing anchor, and a detached window beats a shown popover.
TEST(ModuleClickDecision, FollowsThePriorityOfModifiersStateAndDebounce) {
    using A = ModuleClickAction;
    const ClickModifiers none{};
    const ClickModifiers command{.command = true};
    const ClickModifiers control{.control = true};
    const ClickModifiers both{.command = true, .control = true};
    struct Case {
        const char* name;
        ModuleClickContext context;
        A expected;
    };
    // Going by the rows, the values after the modifiers are right button, anchor, detached window,
    // shown popover and seconds since closing. They are filled by position, so swapping two bool
    // members would still compile. A gap of 0.1 is still ignored and 0.1001 is not; -0.05 is
    // ignored but -3 opens, so a clock set far back can't block clicks.
    const Case cases[] = {
        {"command click", {command, false, true, false, false, 5}, A::ignore},
        {"command with control", {both, false, true, false, false, 5}, A::ignore},
        {"command with right button", {command, true, true, false, true, 5}, A::ignore},
        {"control click", {control, false, true, false, true, 5}, A::showContextMenu},
        {"right click", {none, true, true, true, false, 5}, A::showContextMenu},
        {"context menu decided before the anchor", {none, true, false, false, false, 5}, A::showContextMenu},
        {"no anchor", {none, false, false, false, false, 5}, A::ignore},
        {"detached window", {none, false, true, true, true, 0}, A::bringDetachedToFront},
        {"shown popover", {none, false, true, false, true, 0}, A::dismissPopover},
        {"closed long ago", {none, false, true, false, false, 5}, A::showPopover},
        {"just over the debounce", {none, false, true, false, false, 0.1001}, A::showPopover},
        {"exactly the debounce", {none, false, true, false, false, 0.1}, A::ignore},
        {"within the debounce", {none, false, true, false, false, 0.05}, A::ignore},
        {"clock went back a little", {none, false, true, false, false, -0.05}, A::ignore},
        {"clock went back a lot", {none, false, true, false, false, -3}, A::showPopover},
    };
    for (const auto& c : cases) EXPECT_EQ(decideModuleClick(c.context), c.expected) << c.name;
}

}  // namespace
}  // namespace pelorix

#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Pelorix/modules/ModuleClickDecision.h"
#include "Pelorix/modules/PopoverAnchor.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "platform/StatusBar.h"

namespace pelorix {

// One module's part of The Ambrel: the view it draws, its width and its two actions. The
// actions come from the module controller and hold it weakly.
struct AmbrelSegment {
    ModuleIdentity identity = ModuleIdentity::cpu;
    std::shared_ptr<platform::StatusItemContent> view;
    double width = 0;
    // A click routed to this segment: its modifiers and whether it asks for the context menu.
    std::function<void(ClickModifiers, bool isSecondary)> handleInteraction;
    // Moves the module's open popover to where the segment is now.
    std::function<void()> repositionPopover;
};

// How module controllers use The Ambrel.
class AmbrelSegmentHosting {
public:
    virtual ~AmbrelSegmentHosting() = default;

    // Stores the segment under its identity (replacing an earlier one) and rebuilds the item.
    virtual void install(AmbrelSegment segment) = 0;
    virtual void removeSegment(ModuleIdentity identity) = 0;
    // The Ambrel's item and the segment's strip in it; none without an item or segment.
    virtual std::optional<PopoverAnchor> segmentAnchor(ModuleIdentity identity) const = 0;
};

}  // namespace pelorix

#pragma once

#include <map>
#include <optional>

#include "platform/Geometry.h"
#include "platform/Uuid.h"

namespace pelorix {

enum class WorldClockInsertionEdge { before, after };

// Where a dragged world clock would land while the user reorders the list: next to which clock,
// and on which side of it.
struct WorldClockDropTarget {
    platform::Uuid clockID;
    WorldClockInsertionEdge insertionEdge = WorldClockInsertionEdge::before;

    // The row under the pointer, other than the dragged clock's own: its upper half places the
    // clock before it, its lower half (from the exact middle) after it. None between rows, off the
    // list, over the dragged row, or for a position that is not finite. Rows and location share
    // one coordinate space with y growing downward.
    static std::optional<WorldClockDropTarget> at(platform::Point location,
                                                  const std::map<platform::Uuid, platform::Rect>& rowFrames,
                                                  const platform::Uuid& draggedClockID);

    friend bool operator==(const WorldClockDropTarget&, const WorldClockDropTarget&) = default;
};

}  // namespace pelorix

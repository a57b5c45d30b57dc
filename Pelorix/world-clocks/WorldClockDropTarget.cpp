/*
 * Finds the row that holds the pointer and picks the side to insert on from the half of the row it
 * is in.
 */
#include "Pelorix/world-clocks/WorldClockDropTarget.h"

#include <cmath>

namespace pelorix {

std::optional<WorldClockDropTarget> WorldClockDropTarget::at(platform::Point location,
                                                             const std::map<platform::Uuid, platform::Rect>& rowFrames,
                                                             const platform::Uuid& draggedClockID) {
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return std::nullopt;
    for (const auto& [clockID, frame] : rowFrames) {
        if (clockID == draggedClockID || !frame.contains(location)) continue;
        // Rows do not overlap, so the first row holding the point is the only one.
        const double offset = location.y - frame.minY();
        const double height = frame.height;
        // `!(height > 0)` also refuses a NaN height. A row with unusable numbers ends the search
        // with no target.
        if (!std::isfinite(offset) || !std::isfinite(height) || !(height > 0) || offset < 0 || offset > height) {
            return std::nullopt;
        }
        // In a row 40 high, an offset of 19 gives before and 20 gives after.
        return WorldClockDropTarget{
            clockID, offset < height / 2 ? WorldClockInsertionEdge::before : WorldClockInsertionEdge::after};
    }
    return std::nullopt;
}

}  // namespace pelorix

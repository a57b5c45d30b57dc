#pragma once

#include <optional>

#include "platform/Geometry.h"

namespace pelorix {

// Popover geometry in the original design's screen coordinates, where y grows upwards ("y-up"):
// a rectangle's minY is its bottom edge. Screen rectangles from the windowing system (y down)
// cross into these functions through toYUp()/fromYUp() only, so the rules keep their shape.
struct YUpRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    friend bool operator==(const YUpRect&, const YUpRect&) = default;
};

// A mirror image in y: the two coordinate systems differ by a flip, whose offset cancels out in
// every rule below.
YUpRect toYUp(platform::Rect rect);
platform::Rect fromYUp(YUpRect rect);
// An absent rectangle (no screen, no anchor on screen) stays absent.
std::optional<YUpRect> toYUp(const std::optional<platform::Rect>& rect);

inline constexpr double popoverBottomMargin = 24;

// The room below an attached popover's anchor: floor(anchor bottom − visible bottom − 24).
// Without an anchor on screen the top of the visible frame counts; without a screen, 0.
double availablePopoverContentHeight(std::optional<YUpRect> anchorOnScreen, std::optional<YUpRect> visibleFrame);

// A floating window's room: floor(visible height − title-bar height − 24); 0 without a screen.
double availableDetachedContentHeight(std::optional<YUpRect> visibleFrame, double chromeHeight);

// Where a floating window goes for a new frame size: its top edge stays, it is kept above the
// visible bottom (a taller window ends with its bottom there and its top beyond), x unchanged.
YUpRect resizedDetachedWindowFrame(YUpRect frame, platform::Size targetFrameSize, YUpRect visibleFrame);

}  // namespace pelorix

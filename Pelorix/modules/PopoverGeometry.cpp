#include "Pelorix/modules/PopoverGeometry.h"

#include <algorithm>
#include <cmath>

namespace pelorix {

YUpRect toYUp(platform::Rect rect) { return {rect.x, -rect.maxY(), rect.width, rect.height}; }

platform::Rect fromYUp(YUpRect rect) { return {rect.x, -rect.maxY(), rect.width, rect.height}; }

std::optional<YUpRect> toYUp(const std::optional<platform::Rect>& rect) {
    if (!rect) return std::nullopt;
    return toYUp(*rect);
}

double availablePopoverContentHeight(std::optional<YUpRect> anchorOnScreen, std::optional<YUpRect> visibleFrame) {
    if (!visibleFrame) return 0;
    const double top = anchorOnScreen ? anchorOnScreen->minY() : visibleFrame->maxY();
    return std::floor(top - visibleFrame->minY() - popoverBottomMargin);
}

double availableDetachedContentHeight(std::optional<YUpRect> visibleFrame, double chromeHeight) {
    if (!visibleFrame) return 0;
    return std::floor(visibleFrame->height - chromeHeight - popoverBottomMargin);
}

YUpRect resizedDetachedWindowFrame(YUpRect frame, platform::Size targetFrameSize, YUpRect visibleFrame) {
    const double lowest = visibleFrame.minY();
    const double highest = std::max(lowest, visibleFrame.maxY() - targetFrameSize.height);
    const double y = std::round(std::clamp(frame.maxY() - targetFrameSize.height, lowest, highest));
    return {frame.x, y, targetFrameSize.width, targetFrameSize.height};
}

}  // namespace pelorix

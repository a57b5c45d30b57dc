#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <cmath>

#include "Pelorix/modules/PopoverGeometry.h"
#include "platform/Geometry.h"

namespace pelorix::views {

// The strip's layout is worked out with y growing upwards; widgets grow y downwards. These flip
// a frame within a parent of the given height.
inline QRectF widgetRect(const YUpRect& frame, double parentHeight) {
    return {frame.x, parentHeight - frame.y - frame.height, frame.width, frame.height};
}

inline platform::Size layoutSize(const QSizeF& size) { return {size.width(), size.height()}; }

// A layout size in whole widget pixels, rounded.
inline QSize widgetSize(platform::Size size) {
    return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

}  // namespace pelorix::views

#pragma once

#include <QPoint>
#include <QPointF>
#include <cmath>

namespace pelorix::views {

// A device position split into its whole pixel and its place within that pixel, counted in
// steps of 1/steps (rounded, a full step carrying into the next pixel). Kept images are drawn
// at the whole pixel and made for the step, so they land within half a step of the position.
struct DevicePixelSnap {
    QPoint pixel;
    int stepX = 0;
    int stepY = 0;

    static DevicePixelSnap of(const QPointF& device, int steps) {
        DevicePixelSnap snap{QPoint(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y())))};
        snap.stepX = static_cast<int>(std::lround((device.x() - snap.pixel.x()) * steps));
        snap.stepY = static_cast<int>(std::lround((device.y() - snap.pixel.y()) * steps));
        if (snap.stepX == steps) snap.pixel.rx() += 1, snap.stepX = 0;
        if (snap.stepY == steps) snap.pixel.ry() += 1, snap.stepY = 0;
        return snap;
    }
};

}  // namespace pelorix::views

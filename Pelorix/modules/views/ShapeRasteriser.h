#pragma once

#include <QColor>
#include <QImage>

#include "Pelorix/modules/views/CoverageRaster.h"

class QPainter;
class QPainterPath;
class QPen;

namespace pelorix::views {

// Fills and strokes paths in one colour, antialiased, as QPainter would, but rasterised on the
// calling thread (CoverageRaster) and laid down as an image: Qt's raster engine hands any large
// antialiased shape to its thread pool, which for a view animating at 60 Hz wakes several
// threads every frame. A view keeps one and reuses its memory from frame to frame. Painters
// whose transform is more than a move and a scale, and pens that are not plain solid lines,
// fall back to QPainter.
class ShapeRasteriser {
public:
    void fill(QPainter& painter, const QPainterPath& path, const QColor& color);
    void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);

private:
    void fillInDeviceSpace(QPainter& painter, const QPainterPath& logicalPath, const QColor& color);

    CoverageRaster raster_;
    QImage image_;
};

}  // namespace pelorix::views

#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/PaletteColor.h"
#include "Pelorix/modules/views/CoverageRaster.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/PolylineStroke.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"
#include "Pelorix/modules/views/HeroStagePainter.h"

class QPainter;

namespace pelorix::views {

// Paints a ribbon as HeroStagePainter does, for stages that repaint every frame of a landing.
// The gradient fill and the contour, the two large antialiased shapes, are rasterised into an
// image on this thread (CoverageRaster) instead of by Qt's raster engine, which would wake its
// thread pool for each of them every frame; the image covers only the ribbon's own pixels and is
// kept while the ribbon, its colours and the stage's size stay the same. The glow is computed
// per pixel and the dot rasterised here too; the thin lines take Qt's single-threaded path and
// are drawn directly.
class HeroRibbonImage {
public:
    // `stage`: the stage's own rectangle in the painter's logical coordinates, at (0, 0).
    void paint(QPainter& painter, const QSize& stage, const HeroStagePainter& style, const HeroGeometry::Ribbon& ribbon,
               const PaletteColor& ink, const PaletteColor& core, const PaletteColor& field, bool showsLeadingMarker);

    // How many times the fill and contour were rasterised; each frame of a landing is one.
    int renderCount() const { return renderCount_; }

private:
    struct Key {
        HeroGeometry::Ribbon ribbon;
        QRgba64 core;
        QRgba64 fieldTop;
        QRgba64 fieldBottom;
        QSize pixels;
        qreal scale = 1;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Tail {
        std::vector<HeroGeometry::ContourSegment> segments;  // from the end of the first segment
        qreal scale = 1;
        QPolygonF line;  // the curve flattened, in device pixels from the tail's start
        // Whether `contour` after its first segment is this tail, moved.
        bool follows(const std::vector<HeroGeometry::ContourSegment>& contour, qreal scale) const;
    };
    // The glow and the dot on the leading value are each made once for a colour, scale and place
    // within the device pixel, and copied after.
    struct MarkKey {
        QRgba64 color;
        qreal scale = 1;
        int stepX = 0;  // the centre's place within its device pixel
        int stepY = 0;
        friend bool operator==(const MarkKey&, const MarkKey&) = default;
    };
    struct Mark {
        MarkKey key;
        QImage image;
        QPoint offset;  // of the image's top left from the centre's device pixel
    };
    static constexpr std::size_t keptMarks = 16;
    static constexpr int markSteps = 8;
    static Tail tailOf(const std::vector<HeroGeometry::ContourSegment>& contour, qreal scale);
    void render(const Key& key);
    // Draws the mark kept in `marks` for `color` at `centre`, made by `render` when none is kept
    // for the centre's place within its device pixel.
    void paintMark(QPainter& painter, std::vector<Mark>& marks, const QPointF& centre, const QColor& color,
                   const std::function<Mark(const MarkKey&)>& render);
    static Mark renderGlow(const MarkKey& key, double deviceRadius);
    Mark renderDot(const MarkKey& key, double deviceRadius);

    std::optional<Key> key_;
    std::optional<Tail> tail_;
    QImage image_;
    QRect area_;  // of image_, in device pixels from the stage's origin
    int renderCount_ = 0;
    // Kept between frames: allocating them anew every frame costs more than filling them.
    CoverageRaster fillRaster_;
    CoverageRaster contourRaster_;
    QPolygonF line_;  // the contour flattened
    QPolygonF contour_;  // its outline
    QPolygonF fill_;
    StrokeBuffers strokeBuffers_;
    std::vector<Mark> glows_;
    std::vector<Mark> dots_;
    ShapeRasteriser shapes_;  // the dot
    KeptDrawing peakLine_;
};

}  // namespace pelorix::views

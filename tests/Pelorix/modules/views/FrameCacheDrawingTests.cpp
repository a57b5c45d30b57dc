// The drawing helpers that let a stage repaint every frame cheaply must draw what the plain
// painters draw: their output is compared with Qt's own rendering of the same shapes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/views/CoverageRaster.h"
#include "Pelorix/modules/views/HaloedTextCache.h"
#include "Pelorix/modules/views/HeroRibbonImage.h"
#include "Pelorix/modules/views/HeroStagePainter.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/PolylineStroke.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"

namespace pelorix::views {
namespace {

// Three clearly different colours, so a part painted in the wrong one shows up as a large channel
// difference.
const PaletteColor ink{"ink", {0, 0, 0}, {0, 0, 0}, PaletteColorSpace::sRGB, 1};
const PaletteColor core{"core", {0.1, 0.4, 0.9}, {0.1, 0.4, 0.9}, PaletteColorSpace::sRGB, 1};
const PaletteColor field{"field", {0.9, 0.3, 0.1}, {0.9, 0.3, 0.1}, PaletteColorSpace::sRGB, 1};

// A new QImage has undefined pixels, so it is cleared before use; two images that are to be
// compared then start out identical.
QImage blank(QSize size = {240, 120}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Sums up how far two images are apart. One number isn't enough: a few edge pixels may differ a
// lot while the mean stays tiny, and a slight shift everywhere raises the mean but never the
// count.
struct Difference {
    int largest = 0;
    // The average over every channel of every pixel, not over pixels.
    double mean = 0;
    int over16 = 0;  // pixels with any channel more than 16 apart
    // The first pixel, row by row, that has the largest difference; it stays at 0,0 when the
    // images are equal.
    QPoint at;
};

// Both images must have the same, non-empty size, since the loops and the mean use only the first
// one's.
Difference difference(const QImage& a, const QImage& b) {
    Difference result;
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            int pixelLargest = 0;
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                pixelLargest = std::max(pixelLargest, std::abs(d));
                total += std::abs(d);
            }
            // Has to come before the maximum is updated, or no pixel would ever exceed it.
            if (pixelLargest > result.largest) result.at = QPoint(x, y);
            result.largest = std::max(result.largest, pixelLargest);
            result.over16 += pixelLargest > 16 ? 1 : 0;
        }
    }
    result.mean = total / (4.0 * a.width() * a.height());
    return result;
}

// Adds all polygons to one raster before resolving, so overlaps are settled together. The values
// come row by row, with pixel x,y at y * width + x, and are returned by value because the raster
// ends with this function.
std::vector<float> coverage(QSize size, const std::vector<QPolygonF>& polygons) {
    CoverageRaster raster(size.width(), size.height());
    for (const auto& polygon : polygons) raster.addPolygon(polygon);
    return raster.resolve();
}

// Clockwise as seen on the screen, where y grows downwards; the reversed order tests the opposite
// winding.
QPolygonF rectangle(double left, double top, double right, double bottom, bool clockwise = true) {
    QPolygonF polygon{QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
    if (!clockwise) std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

TEST(CoverageRasterTest, CoversEachPixelByTheAreaInsideIt) {
    struct Case {
        const char* name;
        std::vector<QPolygonF> polygons;
        std::vector<float> row1;  // pixels 0...4 of row 1
    };
    // The sides at 1.25 and 3.5 leave 0.75 of pixel 1, all of pixel 2 and 0.5 of pixel 3. From 1.5
    // to 2.5 a rectangle takes the lower half of row 1. The diagonal keeps what lies to the left
    // of x = y, which in row 1 is all of pixel 0 and half of pixel 1.
    const std::vector<Case> cases = {
        {"fractional sides", {rectangle(1.25, 0, 3.5, 3)}, {0, 0.75, 1, 0.5, 0}},
        {"either orientation", {rectangle(1.25, 0, 3.5, 3, false)}, {0, 0.75, 1, 0.5, 0}},
        {"half a row high", {rectangle(0, 1.5, 5, 2.5)}, {0.5, 0.5, 0.5, 0.5, 0.5}},
        {"overlap of one orientation counts once", {rectangle(0, 0, 3, 3), rectangle(2, 0, 5, 3)}, {1, 1, 1, 1, 1}},
        {"clipped at both sides", {rectangle(-10, 0, 40, 3)}, {1, 1, 1, 1, 1}},
        {"a diagonal halves its pixels", {QPolygonF{QPointF(0, 0), QPointF(5, 5), QPointF(0, 5)}}, {1, 0.5, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto covered = coverage({5, 4}, c.polygons);
        // Row 1 begins at index 5, the raster's width.
        for (int x = 0; x < 5; ++x) EXPECT_NEAR(covered[5 + x], c.row1[x], 1e-5) << c.name << ", pixel " << x;
    }
}

TEST(CoverageRasterTest, AReusedRasterStartsEmptyForEachFrame) {
    CoverageRaster raster(10, 10);
    raster.addPolygon(rectangle(1, 1, 4, 4));
    raster.resolve();
    // Left unresolved: the next frame must not see it.
    raster.addPolygon(rectangle(6, 6, 9, 9));
    // The same size twice, then a wider but lower one, so that neither old contents nor the old
    // row length may carry over.
    for (QSize size : {QSize(10, 10), QSize(10, 10), QSize(12, 8)}) {
        raster.reset(size.width(), size.height());
        raster.addPolygon(rectangle(2, 2, 3, 3));
        const auto& covered = raster.resolve();
        double total = 0;
        for (float value : covered) total += value;
        // The square from 2 to 3 covers one pixel, so a total above 1 would mean something was
        // left over from an earlier frame.
        EXPECT_NEAR(total, 1.0, 1e-5) << size.width() << "x" << size.height();
        EXPECT_NEAR(covered[2 * size.width() + 2], 1.0, 1e-5);
    }
}

TEST(CoverageRasterTest, TheCoverageOfAShapeAddsUpToItsArea) {
    QPainterPath circle;
    circle.addEllipse(QPointF(20.3, 19.6), 12.3, 9.1);
    // Measured on the flattened polygon and not on the ideal ellipse, so the flattening error
    // stays out of the comparison. The shape lies wholly inside the 40 by 40 raster, so clipping
    // takes nothing away.
    const QPolygonF polygon = circle.toFillPolygon();
    double area = 0;  // the shoelace formula
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        area += (a.x() * b.y() - b.x() * a.y()) / 2;
    }
    double covered = 0;
    for (float value : coverage({40, 40}, {polygon})) covered += value;
    // The shoelace sum is negative for one of the two orientations, hence the absolute value.
    EXPECT_NEAR(covered, std::abs(area), 0.01);
}

// A ribbon's image repeats one colour from the last edge of each row to the row's end, so the
// coverage past an outline's last edge must be exactly none, and inside a fill exactly whole,
// however many short edges at odd positions came before.
TEST(CoverageRasterTest, CoverageComesBackExactlyPastAnOutline) {
    QPolygonF zigzag;
    // 40 short steep edges between 3.37 and 3.37 + 40 * 1.713 = 71.89, at uneven positions so that
    // rounding errors would pile up; the next line closes the shape along the bottom.
    for (int i = 0; i <= 40; ++i) zigzag << QPointF(3.37 + i * 1.713, i % 2 ? 2.19 : 17.83 - (i % 5) * 0.61);
    zigzag << QPointF(3.37 + 40 * 1.713, 39.5) << QPointF(3.37, 39.5);
    const QSize size(160, 40);
    const auto covered = coverage(size, {zigzag, rectangle(120.3, 0.7, 151.9, 30.1)});
    for (int y = 0; y < size.height(); ++y) {
        // Columns 76 to 119 lie between the zigzag's end at 71.89 and the rectangle's start at
        // 120.3, and those from 153 lie past its end at 151.9. Exact equality is intended: a tiny
        // remainder here would break the rule above.
        for (int x = 76; x < 120; ++x) ASSERT_EQ(covered[y * size.width() + x], 0.0f) << x << "," << y;
        for (int x = 153; x < size.width(); ++x) ASSERT_EQ(covered[y * size.width() + x], 0.0f) << x << "," << y;
    }
    // Below the deepest point of the zigzag at 17.83 and above the bottom at 39.5, columns 4 to 70
    // are wholly inside.
    for (int y = 19; y < 39; ++y) {
        for (int x = 4; x < 71; ++x) ASSERT_EQ(covered[y * size.width() + x], 1.0f) << x << "," << y;
    }
}

// A thin line's outline covers its length times its width, plus what its joins add; whatever
// the turn, nothing of it reaches further from the line than the mitre limit allows.
TEST(PolylineStrokeTest, OutlinesTheLineAtItsWidthWithFlatEndsAndBoundedJoins) {
    struct Case {
        const char* name;
        QPolygonF line;
        double area;      // of the outline, in pixels
        double tolerance;
    };
    // Half the line's width, so a straight line of 20 pixels covers 20 * 1.5 = 30.
    const qreal half = 0.75;
    // At the right angle the corner square gained outside and the overlap lost inside are both
    // 0.75 * 0.75 = 0.5625, so the area stays 40 * 1.5 = 60.
    const std::vector<Case> cases = {
        {"straight, flat ends", {QPointF(5, 10), QPointF(25, 10)}, 20 * 2 * half, 0.01},
        {"a repeated point changes nothing", {QPointF(5, 10), QPointF(15, 10), QPointF(15, 10), QPointF(25, 10)},
         20 * 2 * half, 0.01},
        // A mitred right angle adds the outer corner's square and counts the inner one once.
        {"right angle, mitred", {QPointF(5, 10), QPointF(25, 10), QPointF(25, 30)}, 40 * 2 * half, 0.01},
        {"right angle the other way", {QPointF(25, 30), QPointF(25, 10), QPointF(5, 10)}, 40 * 2 * half, 0.01},
    };
    for (const auto& c : cases) {
        const QPolygonF outline = strokeOutline(c.line, half);
        double covered = 0;
        for (float value : coverage({40, 40}, {outline})) covered += value;
        EXPECT_NEAR(covered, c.area, c.tolerance) << c.name;
    }
    // A spike turns back on itself: its bevel and held mitre stay near the line.
    const QPolygonF spike{QPointF(5, 30), QPointF(10, 2), QPointF(15, 30)};
    // Allows 1.5 pixels around the spike. An unlimited mitre at a tip this sharp would reach about
    // 4.3 pixels beyond it and fail.
    const QRectF reach = spike.boundingRect().adjusted(-2 * half, -2 * half, 2 * half, 2 * half);
    for (const auto& point : strokeOutline(spike, half)) EXPECT_TRUE(reach.contains(point)) << point.x() << "," << point.y();
    // A single point, or the same point twice, has no direction to give a line its width, so there
    // is no outline.
    EXPECT_TRUE(strokeOutline({QPointF(3, 3)}, half).isEmpty());
    EXPECT_TRUE(strokeOutline({QPointF(3, 3), QPointF(3, 3)}, half).isEmpty());
}

// Builds a ribbon at one moment of a landing. The history must be one that yields a ribbon, since
// the result is dereferenced unchecked.
HeroGeometry::Ribbon ribbonOf(const std::vector<std::optional<double>>& history, double fraction, double progress,
                              HeroGeometry::Frame frame) {
    HeroGeometry::Standing standing;
    standing.fraction = fraction;
    standing.peakFraction = 0.9;
    standing.landingProgress = progress;
    // The shift by one slot applies while a landing is under way and is gone once progress reaches
    // 1.
    standing.slotShift = progress < 1 ? 1 : 0;
    return *HeroGeometry::ribbon(history, standing, frame);
}

TEST(HeroRibbonImageTest, DrawsWhatTheStagePainterDraws) {
    // Starts with a gap and swings widely, so the contour has steep parts and a missing reading to
    // deal with.
    const std::vector<std::optional<double>> history = {std::nullopt, 0.1, 0.7, 0.2, 0.95, 0.4, 0.5, 0.05, 0.6};
    struct Case {
        const char* what;
        HeroGeometry::Frame frame;
        double scale;
    };
    // The image covers only the ribbon's pixels: a ribbon in one half of a stage, as each of
    // the disk's and network's two is, must come out whole, and what lies around it untouched.
    const Case cases[] = {
        {"whole stage", {100, 80, 200}, 1},
        {"upper half", {57, 40, 220}, 1},
        {"lower half at twice the pixels", {115, 40, 220}, 2},
    };
    for (const auto& c : cases) {
        for (auto scheme : {HeroColorScheme::light, HeroColorScheme::dark}) {
            // One image through the frames of a landing, as a stage keeps it: later frames
            // reuse the contour's older segments flattened at the first.
            HeroRibbonImage landing;
            for (double progress : {0.0, 0.37, 0.81, 1.0}) {
                HeroStagePainter style;
                style.colorScheme = scheme;
                const auto ribbon = ribbonOf(history, 0.45, progress, c.frame);
                QImage direct = blank(QSize(240, 120) * c.scale);
                // An opaque grey ground makes translucent parts blend as on a real stage and shows
                // any pixel changed outside the ribbon.
                direct.fill(QColor(200, 200, 200));
                QImage cached = direct.copy();
                {
                    QPainter p(&direct);
                    p.scale(c.scale, c.scale);
                    style.paint(p, ribbon, ink, core, field, true);
                }
                // Copied before anything is painted on cached, so all three images start from the
                // same grey.
                QImage fresh = cached.copy();
                {
                    QPainter p(&cached);
                    p.scale(c.scale, c.scale);
                    landing.paint(p, QSize(240, 120), style, ribbon, ink, core, field, true);
                }
                {
                    QPainter p(&fresh);
                    p.scale(c.scale, c.scale);
                    // A new image for every frame has nothing kept from earlier ones and serves as
                    // the reference for the reused one.
                    HeroRibbonImage image;
                    image.paint(p, QSize(240, 120), style, ribbon, ink, core, field, true);
                }
                // Both come from the same rasteriser, so the limit is far tighter than the one
                // against Qt's painter below.
                EXPECT_LE(difference(fresh, cached).largest, 2)
                    << c.what << ", progress " << progress << ": a kept flattening must land where a fresh one does";
                const auto d = difference(direct, cached);
                // The two flatten curves a little differently: a few antialiased edge pixels differ.
                EXPECT_LT(d.over16, 200 * c.scale) << c.what << ", progress " << progress << ", of "
                                                   << direct.width() * direct.height()
                                                   << " pixels; the largest difference at " << d.at.x() << ","
                                                   << d.at.y();
                EXPECT_LT(d.mean, 0.25) << c.what << ", progress " << progress;
            }
        }
    }
}

// A ribbon that runs past the stage's right edge is clipped there; its image's cells are walked
// a word of 64 at a time, so widths just under and at a word's end are where the last column is.
TEST(HeroRibbonImageTest, ARibbonClippedAtTheStagesRightEdgeIsDrawnToItsLastColumn) {
    const std::vector<std::optional<double>> history = {0.3, 0.6, 0.2, 0.8, 0.4, 0.7, 0.5};
    for (const int width : {63, 64, 127, 191}) {
        const QSize stage(width, 100);
        // The last value goes 40.5 past the stage, so the ribbon is cut off by the image's edge
        // and doesn't end before it.
        const HeroGeometry::Frame frame{90, 70, width + 40.5};
        for (double progress : {0.5, 1.0}) {
            const auto ribbon = ribbonOf(history, 0.55, progress, frame);
            HeroStagePainter style;
            QImage direct = blank(stage);
            direct.fill(QColor(200, 200, 200));
            QImage cached = direct.copy();
            {
                QPainter p(&direct);
                style.paint(p, ribbon, ink, core, field, true);
            }
            {
                QPainter p(&cached);
                HeroRibbonImage image;
                image.paint(p, stage, style, ribbon, ink, core, field, true);
            }
            const auto d = difference(direct, cached);
            EXPECT_LT(d.over16, 60) << "width " << width << ", progress " << progress << "; the largest difference at "
                                    << d.at.x() << "," << d.at.y();
            EXPECT_LT(d.mean, 0.5) << "width " << width << ", progress " << progress;
            // Checked on its own and exactly: one missing column could be small enough to pass
            // both limits above.
            EXPECT_EQ(cached.pixel(width - 1, 95), direct.pixel(width - 1, 95)) << "width " << width << ": last column";
        }
    }
}

// The ribbon is filled in by hand with only a leading edge and its vertical extent, and no
// contour.
TEST(HeroRibbonImageTest, ALoneReadingDrawsItsDotAndNoContour) {
    HeroGeometry::Ribbon lone;
    lone.leadingEdge = {200, 60};
    lone.baseY = 100;
    lone.extremeY = 20;
    QImage target = blank();
    {
        QPainter p(&target);
        HeroRibbonImage image;
        image.paint(p, target.size(), {}, lone, ink, core, field, true);
    }
    EXPECT_GT(qAlpha(target.pixel(200, 60)), 200) << "the dot";
    // Left of the dot and above the base line, where a fill would show if one were drawn.
    EXPECT_EQ(qAlpha(target.pixel(100, 90)), 0) << "no fill behind a lone reading";
}

TEST(HeroRibbonImageTest, RasterisesOnlyWhenTheRibbonMoves) {
    const std::vector<std::optional<double>> history = {0.2, 0.4, 0.3};
    HeroRibbonImage image;
    QImage target = blank();
    // The target isn't cleared between frames, because only the number of renders matters here.
    auto frame = [&](const HeroGeometry::Ribbon& ribbon) {
        QPainter p(&target);
        image.paint(p, target.size(), {}, ribbon, ink, core, field, true);
    };
    const HeroGeometry::Frame stage{100, 80, 200};
    frame(ribbonOf(history, 0.5, 1, stage));
    frame(ribbonOf(history, 0.5, 1, stage));
    // The second frame has the same ribbon and adds no render; the two landing frames that follow
    // differ from it and from each other, which makes 3.
    EXPECT_EQ(image.renderCount(), 1) << "a settled stage reuses its image";
    frame(ribbonOf(history, 0.5, 0.5, stage));
    frame(ribbonOf(history, 0.5, 0.6, stage));
    EXPECT_EQ(image.renderCount(), 3) << "each frame of a landing moves the ribbon";
}

TEST(HaloedTextCacheTest, DrawsTheHaloedTextAndReusesItsImage) {
    struct Case {
        const char* what;
        HaloedTextCache::Drawing drawing;
    };
    const Case cases[] = {{"soft halo", &paintHaloedText}, {"outline", &paintOutlinedText}};
    for (const auto& c : cases) {
        HaloedTextCache cache(c.drawing);
        QFont font;
        font.setPixelSize(28);
        // Three different places within a pixel: 0 and 0, 0.5 and 0.25, 0.125 and 0.875. Each
        // needs its own image, because antialiasing depends on that fraction.
        for (QPointF baseline : {QPointF(10, 40), QPointF(10.5, 40.25), QPointF(31.125, 77.875)}) {
            QImage direct = blank();
            QImage cached = blank();
            QImage later = blank();
            // The first painting goes to the image that is compared; the other two only repeat the
            // same text and place, to show that the cache doesn't grow.
            for (QImage* target : {&cached, &later, &later}) {
                QPainter p(target);
                p.setFont(font);
                cache.paint(p, baseline, "42", Qt::darkBlue, Qt::white);
            }
            {
                QPainter p(&direct);
                p.setFont(font);
                c.drawing(p, baseline, "42", Qt::darkBlue, Qt::white);
            }
            const auto d = difference(direct, cached);
            EXPECT_LE(d.largest, 12) << c.what << " at " << baseline.x() << "," << baseline.y();
            EXPECT_LT(d.mean, 0.2) << c.what;
        }
        // The cache lives through all three baselines, so this counts images over the whole case.
        EXPECT_EQ(cache.size(), 3u) << c.what << ": one image per place within the pixel, drawn three times each";
    }
}

TEST(ShapeRasteriserTest, StrokesAndFillsAsQPainterDoes) {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(20.5, 10.25, 54, 54), 180);
    // A negative sweep runs clockwise in Qt, so the arc goes from the left over the top.
    arc.arcTo(QRectF(20.5, 10.25, 54, 54), 180, -123.4);
    QPainterPath ring;
    ring.addEllipse(QRectF(120.3, 20.6, 24, 24));
    QPainterPath notch;
    notch.addRoundedRect(QRectF(46.25, 3.5, 2.5, 9), 1.25, 1.25);
    QImage direct = blank();
    QImage here = blank();
    const QPen thick(QColor(30, 120, 220), 6, Qt::SolidLine, Qt::RoundCap);
    // A translucent pen shows any pixel that is painted twice, for instance where the ring's
    // outline meets itself.
    const QPen thin(QColor(120, 120, 120, 90), 2.5, Qt::SolidLine, Qt::FlatCap);
    {
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing);
        p.strokePath(arc, thick);
        p.strokePath(ring, thin);
        p.fillPath(notch, Qt::white);
    }
    {
        QPainter p(&here);
        p.setRenderHint(QPainter::Antialiasing);
        // One rasteriser draws all three shapes in turn, so anything left from one would spoil the
        // next.
        ShapeRasteriser shapes;
        shapes.stroke(p, arc, thick);
        shapes.stroke(p, ring, thin);
        shapes.fill(p, notch, Qt::white);
    }
    const auto d = difference(direct, here);
    // Only pixels on the antialiased edges differ, where the two flatten curves differently.
    EXPECT_LT(d.over16, 120) << "the largest difference at " << d.at.x() << "," << d.at.y();
    EXPECT_LT(d.mean, 0.25);
}

TEST(KeptDrawingTest, DrawsOnceUntilTheDrawingOrItsPlaceWithinThePixelChanges) {
    KeptDrawing kept;
    // The circle runs from 10.5 to 19.5, and the bounds passed to paint leave 1 pixel around it
    // for its soft edge.
    auto dot = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::darkGreen);
        p.drawEllipse(QRectF(10.5, 10.5, 9, 9));
    };
    QImage direct = blank();
    {
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing);
        dot(p);
    }
    QImage target = blank();
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared for each frame so that the final image holds a single copy; soft edges drawn
        // over each other would turn darker.
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        kept.paint(p, QRectF(9.5, 9.5, 11, 11), "dot", dot);
    }
    EXPECT_EQ(kept.renderCount(), 1);
    // The last frame came from the kept image, and must match the direct drawing exactly.
    EXPECT_EQ(difference(direct, target).largest, 0) << "a copy of the same drawing";

    QPainter p(&target);
    kept.paint(p, QRectF(9.5, 9.5, 11, 11), "another dot", dot);
    // Half a pixel changes how the edges are antialiased, so the same name needs a new render.
    // With one for the new name before it, the count goes from 1 to 3.
    p.translate(0.5, 0);
    kept.paint(p, QRectF(9.5, 9.5, 11, 11), "another dot", dot);
    EXPECT_EQ(kept.renderCount(), 3);
}

}  // namespace
}  // namespace pelorix::views

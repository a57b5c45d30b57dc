// A ribbon's pixels come from its two coverage rasters either a touched cell at a time or a dense
// stretch eight at a time; both must give the pixels the coverage calls for, and leave the rasters
// clear for the next frame.
#include <gtest/gtest.h>

#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Pelorix/modules/views/CoverageRaster.h"
#include "Pelorix/modules/views/PolylineStroke.h"
#include "Pelorix/modules/views/RibbonRowBlender.h"

namespace pelorix::views {
namespace {

struct Shape {
    std::string name;
    int width;
    int height;
    QPolygonF line;  // the contour's centre; the fill runs from it down to the bottom
};

// A history that swings between nothing and its peak every `pitch` pixels crosses most cells of
// every row; a gentle one touches a few cells a row.
QPolygonF swinging(int width, int height, double pitch) {
    QPolygonF line;
    for (double x = 0.6; x < width - 0.6; x += pitch) {
        const int i = static_cast<int>(std::lround(x / pitch));
        line << QPointF(x, i % 2 ? 1.3 : height - 2.4 - (i % 3) * 0.7);
    }
    return line;
}

QPolygonF gentle(int width, int height) {
    QPolygonF line;
    for (double x = 0.6; x < width - 0.6; x += 3.1) line << QPointF(x, height * 0.4 + 3 * std::sin(x / 9));
    return line;
}

struct Rasters {
    CoverageRaster fill;
    CoverageRaster contour;
    Rasters(const Shape& shape) : fill(shape.width, shape.height), contour(shape.width, shape.height) {
        QPolygonF area = shape.line;
        area << QPointF(shape.line.back().x(), shape.height) << QPointF(shape.line.front().x(), shape.height);
        fill.addPolygon(area);
        contour.addPolygon(strokeOutline(shape.line, 0.75));
    }
};

constexpr QRgb interior = 0x80402010u;  // premultiplied
constexpr QRgb core = 0xe6143c9cu;

std::vector<QRgb> blendAll(const Shape& shape, RibbonRowBlender::Vectors vectors, Rasters& rasters) {
    const RibbonRowBlender blender(core, vectors);
    std::vector<QRgb> pixels(static_cast<std::size_t>(shape.width) * shape.height, 0xdeadbeefu);
    for (int y = 0; y < shape.height; ++y) {
        blender.blend(rasters.fill, rasters.contour, y, interior, pixels.data() + static_cast<std::size_t>(y) * shape.width);
    }
    return pixels;
}

int channel(QRgb pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xffu);
}

const std::vector<Shape> shapes = {
    {"swinging, 150 wide", 150, 60, swinging(150, 60, 2.3)},
    {"swinging, one short of a word", 63, 40, swinging(63, 40, 1.7)},
    {"swinging, a word and a bit", 65, 40, swinging(65, 40, 1.9)},
    {"swinging, three words and a remainder", 197, 33, swinging(197, 33, 2.9)},
    {"gentle, few cells a row", 150, 60, gentle(150, 60)},
};

TEST(RibbonRowBlenderTest, BlendsWhatTheCoverageCallsForAndLeavesTheRastersClear) {
    for (const auto& shape : shapes) {
        Rasters rasters(shape);
        Rasters reference(shape);
        const auto pixels = blendAll(shape, RibbonRowBlender::Vectors::whereDense, rasters);
        const auto fill = reference.fill.resolve();
        const auto contour = reference.contour.resolve();
        int largest = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Source over: the contour's colour at its coverage on the interior at the fill's.
            const double f = fill[i];
            const double c = contour[i];
            for (int shift : {0, 8, 16, 24}) {
                const double under = channel(interior, shift) * f;
                const double expected = channel(core, shift) * c + under * (1 - channel(core, 24) / 255.0 * c);
                largest = std::max(largest, static_cast<int>(std::abs(channel(pixels[i], shift) - expected)));
            }
        }
        EXPECT_LE(largest, 3) << shape.name;
        for (int y = 0; y < shape.height; ++y) {
            const auto* fillCells = rasters.fill.rowCells(y);
            const auto* contourCells = rasters.contour.rowCells(y);
            ASSERT_TRUE(std::all_of(fillCells, fillCells + shape.width + 2, [](auto cell) { return cell == 0; })) << shape.name;
            ASSERT_TRUE(std::all_of(contourCells, contourCells + shape.width + 2, [](auto cell) { return cell == 0; }))
                << shape.name;
            for (auto* raster : {&rasters.fill, &rasters.contour}) {
                const auto* touched = raster->rowTouched(y);
                ASSERT_TRUE(std::all_of(touched, touched + raster->touchedWords(), [](auto word) { return word == 0; }))
                    << shape.name;
            }
        }
    }
}

TEST(RibbonRowBlenderTest, EightAtATimeGivesTheSamePixelsAsOneAtATime) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "needs cpu avx2: this processor has no 256-bit integer vectors";
    for (const auto& shape : shapes) {
        Rasters vectorRasters(shape);
        Rasters plainRasters(shape);
        EXPECT_EQ(blendAll(shape, RibbonRowBlender::Vectors::whereDense, vectorRasters),
                  blendAll(shape, RibbonRowBlender::Vectors::never, plainRasters))
            << shape.name;
    }
}

}  // namespace
}  // namespace pelorix::views

#pragma once

#include <QRgb>
#include <array>

#include "Pelorix/modules/views/CoverageRaster.h"

namespace pelorix::views {

// Turns one row of a ribbon's two coverage rasters, its fill's and its contour's, into pixels:
// the fill in the row's interior colour, the contour over it in its own. The rasters' cells are
// summed here rather than resolved first, and each cell is set back to 0 as it is read.
//
// Where the rasters' touched cells are few, only they are looked at and the pixels between
// repeat the one before. A ribbon whose history swings between nothing and its peak crosses
// nearly every column of every row, though; where a 64-column stretch is that dense and the
// processor has 256-bit integer vectors, the stretch is summed and blended eight pixels at a
// time with the same whole-number arithmetic, so either way gives the same pixels.
class RibbonRowBlender {
public:
    enum class Vectors { whereDense, never };

    // `core`: the contour's premultiplied colour at full coverage.
    explicit RibbonRowBlender(QRgb core, Vectors vectors = Vectors::whereDense);

    // Writes the raster's width() pixels of `row` to `line`; `fill` and `contour` have one size.
    // Afterwards the row's cells and touched words are clear, as rowCells() asks of its caller.
    void blend(CoverageRaster& fill, CoverageRaster& contour, int row, QRgb interior, QRgb* line) const;

private:
    static constexpr int fullCoverage = CoverageRaster::pixelArea >> 8;

    // A premultiplied pixel times a coverage of 0...256, two channels per multiplication.
    static QRgb times(QRgb pixel, int coverage) {
        const auto c = static_cast<unsigned>(coverage);
        return ((((pixel & 0xff00ffu) * c) >> 8) & 0xff00ffu) | ((((pixel >> 8) & 0xff00ffu) * c) & 0xff00ff00u);
    }

    QRgb core_;
    bool vectors_;
    // The contour's colour at each coverage and what it leaves of the pixel under it, looked up
    // rather than multiplied for every pixel it touches.
    std::array<QRgb, fullCoverage + 1> strokes_;
    std::array<int, fullCoverage + 1> underStrokes_;
};

}  // namespace pelorix::views

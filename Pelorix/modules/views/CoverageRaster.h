#pragma once

#include <QPolygonF>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pelorix::views {

// Antialiased coverage of polygons over a grid of device pixels, computed on the calling
// thread: each edge adds its exact signed area to the cells it crosses, and a running sum
// along each row gives the winding-weighted coverage (its magnitude, at most one pixel, so that
// overlapping outlines of one orientation, as a stroke's are, count once). Qt's raster engine
// hands large antialiased fills to its thread pool, waking several threads for every frame of
// an animation; drawing the result as an image keeps the work on the GUI thread.
//
// Coordinates are taken to 1/256 of a pixel and the cells hold whole numbers, so the shares an
// edge adds to a row sum exactly to its height there and a closed outline's edges cancel exactly
// past it: every pixel beyond the last edge of its row has exactly no or full coverage, and a
// caller can repeat one colour there without looking again.
class CoverageRaster {
public:
    using Cell = std::int32_t;
    // A whole pixel's area in cells.
    static constexpr Cell pixelArea = 1 << 16;

    CoverageRaster(int width = 0, int height = 0);
    // Clears the raster for a grid of this size, keeping its memory: a raster made once and
    // reset every frame allocates nothing per frame.
    void reset(int width, int height);

    // Device coordinates, moved by `offset`; parts outside the grid are clipped.
    void addPolygon(const QPolygonF& polygon, QPointF offset = {});
    // The coverage of every pixel, row by row, in 0...1; the raster is empty again afterwards.
    const std::vector<float>& resolve();

    // For a caller that combines rasters pixel by pixel without resolve()'s buffer: the cells of
    // `row`, width() + 2 of them, whose running sum along the row is each pixel's signed coverage
    // (coverageOf), so a cell of 0 leaves the coverage as it was. The caller sets every cell it
    // walked back to 0, the two past the row included, and then calls rowsCleared().
    Cell* rowCells(int row) {
        return area_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
    }
    // Where edges touched the row, a bit per cell from the lowest: an edge that changes a cell
    // names it or the cell before it, so the cells of a row that neither they nor the one before
    // them name are 0. The caller sets the words it walked back to 0 as well.
    std::uint64_t* rowTouched(int row) {
        return touched_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(touchedStride_);
    }
    int touchedWords() const { return touchedStride_; }
    void rowsCleared() { clear_ = true; }
    // The coverage a running sum of cells gives, in 256ths of the pixel (0...256).
    static int coverageOf(Cell runningSum) { return std::min(std::abs(runningSum), pixelArea) >> 8; }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    void addEdge(QPointF from, QPointF to);

    int width_ = 0;
    int height_ = 0;
    int stride_ = 2;  // two cells wider than a row, for area that spills past the right edge
    std::vector<Cell> area_;
    int touchedStride_ = 1;  // words of touched_ per row
    std::vector<std::uint64_t> touched_;
    bool clear_ = false;  // every cell of area_ is 0
    std::vector<float> coverage_;
};

}  // namespace pelorix::views

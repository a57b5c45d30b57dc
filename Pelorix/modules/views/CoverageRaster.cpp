#include "Pelorix/modules/views/CoverageRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelorix::views {

namespace {

constexpr int subpixelBits = 8;
constexpr int subpixels = 1 << subpixelBits;

// A coordinate already clipped to the grid, so not negative, in 1/256 of a pixel to the nearest.
inline int fixedOf(double clipped) {
    return static_cast<int>(clipped * subpixels + 0.5);
}

// An x stepped in 1/2^24 of a pixel, to the nearest 1/256.
inline int fixedOfPrecise(std::int64_t precise) {
    return static_cast<int>((precise + (1 << 15)) >> 16);
}

inline void touch(std::uint64_t* touched, int cell) {
    touched[cell >> 6] |= std::uint64_t{1} << (cell & 63);
}

// One row's part of an edge: from x `from` to x `to` (in 1/256 of a pixel, within the grid) over
// `height` (in 1/256 of a pixel, signed by the edge's direction). The cells hold the differences of
// the area right of the edge from one pixel to the next; they add up to the edge's whole area in
// the row, to the last unit, for the running sum to come back to where it was. `from` is not right
// of `to`.
[[gnu::always_inline]] inline void addOrderedRowSpan(CoverageRaster::Cell* cells, std::uint64_t* touched, int from, int to,
                                                     int height) {
    using Cell = CoverageRaster::Cell;
    const Cell whole = height * subpixels;
    const int first = from >> subpixelBits;
    touch(touched, first);
    if (to <= (first + 1) << subpixelBits) {
        // Within one column: the part of the pixel right of the edge's mean x is covered.
        const Cell inside = (height * (((first + 1) << (subpixelBits + 1)) - from - to)) >> 1;
        cells[first] += inside;
        cells[first + 1] += whole - inside;
        return;
    }
    // Across columns: the first and last pixels get the triangles the edge cuts off them, and each
    // pixel between it the area right of the edge's x at its middle.
    const int last = (to - 1) >> subpixelBits;
    const double perLength = static_cast<double>(height) / (to - from);
    const double intoFirst = ((first + 1) << subpixelBits) - from;
    const double intoLast = to - (last << subpixelBits);
    Cell before = static_cast<Cell>(perLength * intoFirst * intoFirst * 0.5);
    cells[first] += before;
    for (int column = first + 1; column < last; ++column) {
        const auto covered =
            static_cast<Cell>(perLength * subpixels * ((column << subpixelBits) + subpixels / 2 - from));
        cells[column] += covered - before;
        before = covered;
        touch(touched, column);
    }
    const Cell lastCovered = whole - static_cast<Cell>(perLength * intoLast * intoLast * 0.5);
    cells[last] += lastCovered - before;
    cells[last + 1] += whole - lastCovered;
    touch(touched, last);
}

[[gnu::always_inline]] inline void addRowSpan(CoverageRaster::Cell* cells, std::uint64_t* touched, int from, int to, int height) {
    if (from > to) std::swap(from, to);
    addOrderedRowSpan(cells, touched, from, to, height);
}

// The whole rows of an edge within the grid's columns, from fixed x `x` at 1/2^24 of a pixel
// `precise`, `rowStep` further each row: an edge keeps its direction across, so the order of a
// row's ends is known before the walk, and the rows' strides are held here rather than read back
// from the raster after each row's writes.
template <bool Rightward, bool Held>
[[gnu::always_inline]] inline void addWholeRows(CoverageRaster::Cell*& cells, std::uint64_t*& touched, std::ptrdiff_t stride,
                                                std::ptrdiff_t touchedStride, std::int64_t& precise, std::int64_t rowStep,
                                                int& x, int rows, int height, int rightmostFixed) {
    for (; rows > 0; --rows) {
        precise += rowStep;
        int nextX = fixedOfPrecise(precise);
        if constexpr (Held) nextX = std::clamp(nextX, 0, rightmostFixed);
        if constexpr (Rightward) {
            addOrderedRowSpan(cells, touched, x, nextX, height);
        } else {
            addOrderedRowSpan(cells, touched, nextX, x, height);
        }
        x = nextX;
        cells += stride;
        touched += touchedStride;
    }
}

}  // namespace

CoverageRaster::CoverageRaster(int width, int height) {
    reset(width, height);
}

void CoverageRaster::reset(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const auto cells = static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(height);
    // resolve() leaves every cell clear and nothing writes beyond the grid in use, so a clear
    // raster needs only its new cells zeroed: a ribbon that slides changes its size every frame.
    const int touchedStride = (width + 2 + 63) / 64;
    const auto words = static_cast<std::size_t>(touchedStride) * static_cast<std::size_t>(height);
    if (clear_) {
        if (area_.size() < cells) area_.resize(cells, 0);
        if (touched_.size() < words) touched_.resize(words, 0);
    } else {
        area_.assign(std::max(cells, area_.size()), 0);
        touched_.assign(std::max(words, touched_.size()), 0);
    }
    width_ = width;
    height_ = height;
    stride_ = width_ + 2;
    touchedStride_ = touchedStride;
    coverage_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    clear_ = true;
}

void CoverageRaster::addPolygon(const QPolygonF& polygon, QPointF offset) {
    if (polygon.size() < 2) return;
    clear_ = false;
    // Each edge from the point before, the first from the last: no division per edge.
    QPointF from = polygon.back() + offset;
    for (const QPointF& point : polygon) {
        const QPointF to = point + offset;
        addEdge(from, to);
        from = to;
    }
}

// Area left of x = 0 piles up at the first column and area right of the grid in the spare
// cells, which is what a fill that runs past either edge covers inside the grid. Every frame of
// a landing adds a thousand or so short edges per ribbon, so the edge is walked row by row in
// whole numbers. A vertex's y is rounded alike for both edges that meet there, so the heights of
// a closed outline's edges in a row cancel exactly.
void CoverageRaster::addEdge(QPointF from, QPointF to) {
    if (!std::isfinite(from.x() + from.y() + to.x() + to.y())) return;
    int direction = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        direction = -1;
    }
    const double rows = height_;
    const int top = fixedOf(std::clamp(from.y(), 0.0, rows));
    const int bottom = fixedOf(std::clamp(to.y(), 0.0, rows));
    if (top >= bottom) return;
    const double slope = (to.x() - from.x()) / (to.y() - from.y());
    if (!std::isfinite(slope)) return;
    const double rightmost = width_;
    const double topX = from.x() + (top * (1.0 / subpixels) - from.y()) * slope;
    const double bottomX = from.x() + (bottom * (1.0 / subpixels) - from.y()) * slope;
    Cell* cells = rowCells(top >> subpixelBits);
    std::uint64_t* touched = rowTouched(top >> subpixelBits);
    if (topX >= 0 && topX <= rightmost && bottomX >= 0 && bottomX <= rightmost) {
        // Wholly within the grid's columns, as nearly every edge of a ribbon is: x steps along
        // in whole numbers, 1/2^24 of a pixel, held to the grid against the steps' rounding where
        // that rounding could carry it out.
        constexpr double fine = 1 << 24;
        const double perSubpixel = slope * (fine / subpixels);
        const auto step = static_cast<std::int64_t>(perSubpixel + (perSubpixel < 0 ? -0.5 : 0.5));
        auto precise = static_cast<std::int64_t>(topX * fine + 0.5);
        // The steps' rounding drifts by at most half a unit per 1/256 of a pixel down, so an edge
        // less than 128 rows tall stays within a quarter of a 1/256 of a pixel of its exact x,
        // which lies in the grid, and rounds into the grid without being held there.
        const bool drifts = bottom - top >= (1 << 15);
        const int rightmostFixed = width_ << subpixelBits;
        auto fixedX = [&] {
            const int rounded = fixedOfPrecise(precise);
            return drifts ? std::clamp(rounded, 0, rightmostFixed) : rounded;
        };
        int x = fixedX();
        int y = top;
        // The part of the first row, the whole rows between, the part of the last row.
        auto partRow = [&](int next) __attribute__((always_inline)) {
            precise += step * (next - y);
            const int nextX = fixedX();
            addRowSpan(cells, touched, x, nextX, (next - y) * direction);
            x = nextX;
            y = next;
            cells += stride_;
            touched += touchedStride_;
        };
        if ((y & (subpixels - 1)) != 0) partRow(std::min(bottom, ((y >> subpixelBits) + 1) << subpixelBits));
        const int wholeRows = ((bottom & ~(subpixels - 1)) - y) >> subpixelBits;
        if (wholeRows > 0) {
            const std::int64_t rowStep = step * subpixels;
            const int rowHeight = subpixels * direction;
            auto walk = [&]<bool Rightward, bool Held>() {
                addWholeRows<Rightward, Held>(cells, touched, stride_, touchedStride_, precise, rowStep, x, wholeRows,
                                              rowHeight, rightmostFixed);
            };
            if (step >= 0) {
                drifts ? walk.template operator()<true, true>() : walk.template operator()<true, false>();
            } else {
                drifts ? walk.template operator()<false, true>() : walk.template operator()<false, false>();
            }
            y += wholeRows << subpixelBits;
        }
        if (y < bottom) partRow(bottom);
        return;
    }
    auto xAt = [&](int y) {
        return fixedOf(std::clamp(from.x() + (y * (1.0 / subpixels) - from.y()) * slope, 0.0, rightmost));
    };
    int x = xAt(top);
    for (int y = top; y < bottom;) {
        const int next = std::min(bottom, ((y >> subpixelBits) + 1) << subpixelBits);
        const int nextX = xAt(next);
        addRowSpan(cells, touched, x, nextX, (next - y) * direction);
        x = nextX;
        y = next;
        cells += stride_;
        touched += touchedStride_;
    }
}

const std::vector<float>& CoverageRaster::resolve() {
    for (int row = 0; row < height_; ++row) {
        Cell* cells = rowCells(row);
        float* out = coverage_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        Cell sum = 0;
        for (int column = 0; column < width_; ++column) {
            sum += cells[column];
            out[column] = static_cast<float>(std::min(std::abs(sum), pixelArea)) / pixelArea;
        }
        std::fill(cells, cells + stride_, 0);
        std::fill_n(rowTouched(row), touchedStride_, 0);
    }
    clear_ = true;
    return coverage_;
}

}  // namespace pelorix::views

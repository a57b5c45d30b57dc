#include "Pelorix/modules/views/CoverageRaster.h"

#include <algorithm>
#include <cmath>

namespace pelorix::views {

CoverageRaster::CoverageRaster(int width, int height) {
    reset(width, height);
}

void CoverageRaster::reset(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const auto cells = static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(height);
    // resolve() leaves every cell clear and nothing writes beyond the grid in use, so a clear
    // raster needs only its new cells zeroed: a ribbon that slides changes its size every frame.
    if (clear_) {
        if (area_.size() < cells) area_.resize(cells, 0.0f);
    } else {
        area_.assign(std::max(cells, area_.size()), 0.0f);
    }
    width_ = width;
    height_ = height;
    stride_ = width_ + 2;
    coverage_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    clear_ = true;
}

void CoverageRaster::addPolygon(const QPolygonF& polygon, QPointF offset) {
    if (polygon.size() < 2) return;
    clear_ = false;
    for (qsizetype i = 0; i < polygon.size(); ++i)
        addEdge(polygon[i] + offset, polygon[(i + 1) % polygon.size()] + offset);
}

// Area left of x = 0 piles up at the first column and area right of the grid in the spare
// cells, which is what a fill that runs past either edge covers inside the grid. Every frame of
// a landing adds a thousand or so short edges per ribbon, so the edge is walked row by row with
// the cells' shares worked out in closed form.
void CoverageRaster::addEdge(QPointF from, QPointF to) {
    if (from.y() == to.y() || !std::isfinite(from.x() + from.y() + to.x() + to.y())) return;
    float direction = 1;
    if (from.y() > to.y()) {
        std::swap(from, to);
        direction = -1;
    }
    const double slope = (to.x() - from.x()) / (to.y() - from.y());
    const double top = std::max(from.y(), 0.0);
    const double bottom = std::min(to.y(), static_cast<double>(height_));
    if (top >= bottom) return;
    const double rightmost = width_;
    double x = from.x() + (top - from.y()) * slope;
    for (int row = static_cast<int>(top); row < bottom; ++row) {
        const double height = std::min<double>(row + 1, bottom) - std::max<double>(row, top);
        const double next = x + height * slope;
        double x0 = std::clamp(x, 0.0, rightmost);
        double x1 = std::clamp(next, 0.0, rightmost);
        x = next;
        if (x0 > x1) std::swap(x0, x1);
        const double d = height * direction;
        float* cells = rowCells(row);
        const double firstFloor = std::floor(x0);
        const int first = static_cast<int>(firstFloor);
        const int end = static_cast<int>(std::ceil(x1));  // past the last column the edge crosses
        if (end <= first + 1) {
            // Within one column: the part of the row right of the edge's mean x is covered.
            const double inside = (x0 + x1) / 2 - firstFloor;
            cells[first] += static_cast<float>(d * (1 - inside));
            cells[first + 1] += static_cast<float>(d * inside);
            continue;
        }
        // Across columns: pixel c gets, per unit of height, the mean of clamp(c + 1 - x, 0, 1)
        // over the edge's x from x0 to x1; the cells hold the differences, so the running sum
        // along the row gives each pixel its part. Columns the edge crosses whole get equal shares.
        const double perColumn = 1 / (x1 - x0);
        const double firstFraction = x0 - firstFloor;
        const double firstShare = 0.5 * perColumn * (1 - firstFraction) * (1 - firstFraction);
        const double lastFraction = x1 - end + 1;
        const double lastShare = 0.5 * perColumn * lastFraction * lastFraction;
        cells[first] += static_cast<float>(d * firstShare);
        if (end == first + 2) {
            cells[first + 1] += static_cast<float>(d * (1 - firstShare - lastShare));
        } else {
            const double secondCover = perColumn * (1.5 - firstFraction);
            cells[first + 1] += static_cast<float>(d * (secondCover - firstShare));
            const auto whole = static_cast<float>(d * perColumn);
            for (int column = first + 2; column < end - 1; ++column) cells[column] += whole;
            const double beforeLast = secondCover + (end - first - 3) * perColumn;
            cells[end - 1] += static_cast<float>(d * (1 - beforeLast - lastShare));
        }
        cells[end] += static_cast<float>(d * lastShare);
    }
}

const std::vector<float>& CoverageRaster::resolve() {
    for (int row = 0; row < height_; ++row) {
        float* cells = area_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
        float* out = coverage_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        float sum = 0;
        for (int column = 0; column < width_; ++column) {
            sum += cells[column];
            out[column] = coverageOf(sum);
        }
        std::fill(cells, cells + stride_, 0.0f);
    }
    clear_ = true;
    return coverage_;
}

}  // namespace pelorix::views

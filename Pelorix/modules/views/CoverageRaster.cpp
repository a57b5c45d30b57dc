#include "Pelorix/modules/views/CoverageRaster.h"

#include <algorithm>
#include <cmath>

namespace pelorix::views {

CoverageRaster::CoverageRaster(int width, int height) { reset(width, height); }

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
    for (qsizetype i = 0; i < polygon.size(); ++i) addEdge(polygon[i] + offset, polygon[(i + 1) % polygon.size()] + offset);
}

// Area left of x = 0 piles up at the first column and area right of the grid in the spare
// cells, which is what a fill that runs past either edge covers inside the grid.
void CoverageRaster::addEdge(QPointF from, QPointF to) {
    if (from.y() == to.y() || !std::isfinite(from.x() + from.y() + to.x() + to.y())) return;
    const float direction = from.y() < to.y() ? 1.0f : -1.0f;
    if (from.y() > to.y()) std::swap(from, to);
    const double rightmost = width_;
    const double slope = (to.x() - from.x()) / (to.y() - from.y());
    const int firstRow = std::max(0, static_cast<int>(std::floor(from.y())));
    const int endRow = std::min(height_, static_cast<int>(std::ceil(to.y())));
    for (int row = firstRow; row < endRow; ++row) {
        const double top = std::max<double>(row, from.y());
        const double bottom = std::min<double>(row + 1, to.y());
        if (bottom <= top) continue;
        const float height = static_cast<float>(bottom - top) * direction;
        double x0 = std::clamp(from.x() + (top - from.y()) * slope, 0.0, rightmost);
        double x1 = std::clamp(from.x() + (bottom - from.y()) * slope, 0.0, rightmost);
        if (x0 > x1) std::swap(x0, x1);
        float* cells = area_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
        const int first = static_cast<int>(std::floor(x0));
        const int last = static_cast<int>(std::floor(x1));
        if (first == last || x1 - x0 < 1e-9) {
            // Within one column: the part of the row right of the edge's mean x is covered.
            const float inside = static_cast<float>((x0 + x1) / 2 - first);
            cells[first] += height * (1 - inside);
            cells[first + 1] += height * inside;
            continue;
        }
        // Across columns: pixel c gets, per unit of height, the mean of clamp(c + 1 - x, 0, 1)
        // over the edge's x from x0 to x1; the cells hold the differences, so the running sum
        // along the row gives each pixel its part.
        const double span = x1 - x0;
        auto rampIntegral = [](double s) { return s <= 0 ? 0.0 : s < 1 ? s * s / 2 : s - 0.5; };
        auto meanCover = [&](double t) { return (rampIntegral(t - x0) - rampIntegral(t - x1)) / span; };
        double previous = 0;
        for (int column = first; column <= last + 1; ++column) {
            const double cover = column == last + 1 ? 1.0 : meanCover(column + 1);
            cells[column] += static_cast<float>(cover - previous) * height;
            previous = cover;
        }
    }
}

const std::vector<float>& CoverageRaster::resolve() {
    for (int row = 0; row < height_; ++row) {
        float* cells = area_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
        float* out = coverage_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        float sum = 0;
        for (int column = 0; column < width_; ++column) {
            sum += cells[column];
            out[column] = std::min(std::fabs(sum), 1.0f);
        }
        std::fill(cells, cells + stride_, 0.0f);
    }
    clear_ = true;
    return coverage_;
}

}  // namespace pelorix::views

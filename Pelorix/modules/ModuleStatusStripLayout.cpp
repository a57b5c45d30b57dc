#include "Pelorix/modules/ModuleStatusStripLayout.h"

#include <algorithm>
#include <cmath>

namespace pelorix {
namespace {

constexpr double elementGap = 2;
constexpr double labelToBarGap = 1;
constexpr double maximumContentHeight = 20;
constexpr double maximumSymbolSide = 16;

}  // namespace

double statusItemWidth(const ModuleIndicatorMetrics& metrics, ModuleMenuBarElements elements) {
    std::vector<double> widths;
    if (elements.symbol) widths.push_back(metrics.symbolWidth);
    if (elements.text) widths.push_back(metrics.textWidth);
    if (elements.bar) widths.push_back(metrics.labelColumnWidth + labelToBarGap + statusStripBarWidth);
    if (elements.graph) widths.push_back(statusStripGraphWidth);
    double content = 0;
    for (double width : widths) content += width;
    content += elementGap * static_cast<double>(std::max<std::ptrdiff_t>(std::ssize(widths) - 1, 0));
    return metrics.horizontalInset + content + metrics.horizontalInset;
}

ModuleStatusStripFrames layoutStatusStrip(platform::Size bounds, const ModuleIndicatorMetrics& metrics,
                                          const ModuleIndicatorPresentation& presentation) {
    ModuleStatusStripFrames frames;
    const double inset = metrics.horizontalInset;
    const double midY = bounds.height / 2;
    const double contentHeight = std::min(bounds.height, maximumContentHeight);
    const double contentBottom = std::round(midY - contentHeight / 2);

    frames.nothingToReport = {inset, std::round(midY - 7), std::max(bounds.width - inset - inset, 0.0),
                              std::min(bounds.height, 14.0)};

    double x = inset;
    if (presentation.symbolName) {
        const double side = std::min(std::max(bounds.height - 4, 0.0), maximumSymbolSide);
        frames.symbol = {x, std::round(midY - side / 2), metrics.symbolWidth, side};
        x = frames.symbol.maxX() + elementGap;
    }
    if (!presentation.textRows.empty()) {
        frames.textRows = {x, contentBottom, metrics.textWidth, contentHeight};
        x = frames.textRows.maxX() + elementGap;
    }
    if (presentation.barFraction) {
        frames.labelColumn = {x, contentBottom, metrics.labelColumnWidth, contentHeight};
        frames.bar = {frames.labelColumn.maxX() + labelToBarGap, contentBottom, statusStripBarWidth, contentHeight};
        x = frames.bar.maxX() + elementGap;
    }
    if (!presentation.graphSamples.empty() || presentation.twoDirectionGraph) {
        frames.graph = {x, contentBottom, statusStripGraphWidth, contentHeight};
    }
    return frames;
}

ModuleTextRowFrames layoutTextRows(platform::Size bounds, std::array<bool, 2> symbolShown) {
    constexpr double symbolSide = 10;
    constexpr double labelOffsetAfterSymbol = 12;
    const double midY = bounds.height / 2;
    const double rowHeight = std::min(bounds.height * 0.5, 10.0);
    const std::array<double, 2> rowY{std::round(midY), std::round(midY - rowHeight)};
    ModuleTextRowFrames frames;
    for (std::size_t row = 0; row < 2; ++row) {
        frames.symbols[row] = {0, rowY[row], symbolSide, rowHeight};
        const double offset = symbolShown[row] ? labelOffsetAfterSymbol : 0;
        frames.labels[row] = {offset, rowY[row], std::max(bounds.width - offset, 0.0), rowHeight};
    }
    return frames;
}

platform::Point labelLetterOrigin(platform::Size bounds, int count, int index, platform::Size textSize) {
    const double cell = bounds.height / count;
    const double cellBottom = bounds.height - (index + 1) * cell;
    return {(bounds.width - textSize.width) * 0.5, cellBottom + (cell - textSize.height) * 0.5};
}

double labelLetterPointSize(int count) { return 20.0 / std::max(count, 1); }

YUpRect fillBarFillFrame(platform::Size bounds, double fraction) {
    // A step of 1/128 pt moves an edge pixel's coverage by under 1 % at up to twice the scale, so
    // nobody sees it; snapping to it lets the bar know a new figure draws the same pixels without
    // drawing it.
    constexpr double step = 1.0 / 128;
    const double height = std::round(std::max(bounds.height * fraction, 1.0) / step) * step;
    return {0, 0, bounds.width, height};
}

double fillBarCornerRadius(platform::Size bounds) { return std::min(bounds.width * 0.5, 1.5); }

std::vector<YUpRect> miniGraphBars(platform::Size bounds, int slotCount, const std::vector<ModuleHistorySlot>& samples) {
    if (samples.empty() || !(bounds.width > 0) || !(bounds.height > 0) || slotCount <= 0) return {};
    const double slotWidth = bounds.width / slotCount;
    const double barWidth = std::max(slotWidth, 1.0);
    std::vector<YUpRect> bars;
    bars.reserve(samples.size());
    for (const auto& sample : samples) {
        bars.push_back({sample.slotIndex * slotWidth, 0, barWidth, std::max(bounds.height * sample.fraction, 1.0)});
    }
    return bars;
}

TwoDirectionGraphBars twoDirectionGraphBars(platform::Size bounds, int slotCount, const ModuleTwoDirectionGraph& graph) {
    TwoDirectionGraphBars bars;
    bars.midlineY = std::round(bounds.height / 2);
    if (slotCount <= 0) return bars;
    const double halfHeight = std::max(bounds.height * 0.5 - 1, 0.0);
    const double slotWidth = bounds.width / slotCount;
    const double barWidth = std::max(std::floor(slotWidth), 1.0);
    for (const auto& slot : graph.graphSlots) {
        const double x = slot.slotIndex * slotWidth;
        // NaN clamps to NaN and fails the comparison, so it draws nothing.
        const double upper = std::clamp(slot.upperFraction, 0.0, 1.0) * halfHeight;
        if (upper > 0) bars.upper.push_back({x, bars.midlineY, barWidth, upper});
        const double lower = std::clamp(slot.lowerFraction, 0.0, 1.0) * halfHeight;
        if (lower > 0) bars.lower.push_back({x, bars.midlineY - lower, barWidth, lower});
    }
    return bars;
}

platform::Point panelOrigin(platform::Size size, YUpRect below, YUpRect within) {
    constexpr double margin = 8;
    const platform::Point lower{within.x + margin, within.minY() + margin};
    const platform::Point upper{within.maxX() - size.width - margin, within.maxY() - size.height};
    const platform::Point wanted{below.x + below.width * 0.5 - size.width * 0.5, below.minY() - size.height};
    auto clampAxis = [](double lowerBound, double upperBound, double value) {
        return std::min(std::max(lowerBound, upperBound), std::max(value, lowerBound));
    };
    return {std::round(clampAxis(lower.x, upper.x, wanted.x)), std::round(clampAxis(lower.y, upper.y, wanted.y))};
}

}  // namespace pelorix

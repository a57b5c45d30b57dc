#pragma once

#include <array>
#include <vector>

#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/ModuleMenuBarPresentation.h"
#include "Pelorix/modules/PopoverGeometry.h"
#include "platform/Geometry.h"

namespace pelorix {

// The geometry of a module's status strip, in the view's own coordinates with y growing upwards
// (minY is a frame's bottom edge), from the origin (0, 0) of the view. Rounding is to whole points,
// halves away from zero. The views only convert these frames and paint.

inline constexpr double statusStripGraphWidth = 30;
inline constexpr double statusStripBarWidth = 5;

// The width an item or segment needs for a menu-bar choice; it does not depend on what is shown.
double statusItemWidth(const ModuleIndicatorMetrics& metrics, ModuleMenuBarElements elements);

template <ModuleIndicator I>
double statusItemWidth(const typename I::MenuBarPresentation& choice, const ModuleTextMeasuring& measuring) {
    return statusItemWidth(metricsOf<I>(measuring), menuBarElementsOf(choice));
}

// Element frames, left to right from x = inset, for what the presentation shows; an element that
// is not shown gets the empty frame.
struct ModuleStatusStripFrames {
    YUpRect nothingToReport;
    YUpRect symbol;
    YUpRect textRows;
    YUpRect labelColumn;
    YUpRect bar;
    YUpRect graph;
    friend bool operator==(const ModuleStatusStripFrames&, const ModuleStatusStripFrames&) = default;
};

ModuleStatusStripFrames layoutStatusStrip(platform::Size bounds, const ModuleIndicatorMetrics& metrics,
                                          const ModuleIndicatorPresentation& presentation);

// The two text rows: row 0 in the upper half, row 1 in the lower; a row's label starts 12 pt in
// when its symbol is shown.
struct ModuleTextRowFrames {
    std::array<YUpRect, 2> symbols;
    std::array<YUpRect, 2> labels;
    friend bool operator==(const ModuleTextRowFrames&, const ModuleTextRowFrames&) = default;
};

ModuleTextRowFrames layoutTextRows(platform::Size bounds, std::array<bool, 2> symbolShown);

// The vertical label: letter k (from 0) of `count`, measured at textSize, centred in its cell;
// the first letter sits at the top.
platform::Point labelLetterOrigin(platform::Size bounds, int count, int index, platform::Size textSize);
// The label font's point size: 20 divided by the number of letters.
double labelLetterPointSize(int count);

// The fill bar: the track is the whole bounds; the fill grows from the bottom and is never lower
// than 1 pt; its height moves in steps of 1/128 pt. The fraction is clamped by the caller.
YUpRect fillBarFillFrame(platform::Size bounds, double fraction);
double fillBarCornerRadius(platform::Size bounds);

// One-direction mini graph: one bar per sample, from the bottom, at least 1 pt high; fractions
// are not clamped. Empty when nothing can be drawn.
std::vector<YUpRect> miniGraphBars(platform::Size bounds, int slotCount, const std::vector<ModuleHistorySlot>& samples);

// Two-direction mini graph around a midline; bars of zero height are left out.
struct TwoDirectionGraphBars {
    double midlineY = 0;
    std::vector<YUpRect> upper;
    std::vector<YUpRect> lower;
    friend bool operator==(const TwoDirectionGraphBars&, const TwoDirectionGraphBars&) = default;
};

TwoDirectionGraphBars twoDirectionGraphBars(platform::Size bounds, int slotCount, const ModuleTwoDirectionGraph& graph);

// Where a popover window of `size` goes under its anchor, within the visible frame: centred under
// the anchor, 8 pt from the left, right and bottom edges, none at the top; a panel too large for
// the room keeps to the left and bottom bounds. Screen coordinates, y up.
platform::Point panelOrigin(platform::Size size, YUpRect below, YUpRect within);

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleHistorySlot.h"
#include "Pelorix/modules/PaletteColor.h"

namespace pelorix {

struct ModuleIndicatorTextRow {
    std::string text;
    std::optional<std::string> symbolName;  // a symbol drawn left of the text
    friend bool operator==(const ModuleIndicatorTextRow&, const ModuleIndicatorTextRow&) = default;
};

// A mini graph around a midline: upper bars above it, lower bars below (the network module draws
// upload above and download below).
struct ModuleTwoDirectionGraph {
    struct Slot {
        int slotIndex = 0;
        double upperFraction = 0;
        double lowerFraction = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };

    // Named graphSlots, not slots: Qt defines `slots` as a macro in every widget translation unit.
    std::vector<Slot> graphSlots;
    PaletteColor upperColor;
    PaletteColor lowerColor;
    friend bool operator==(const ModuleTwoDirectionGraph&, const ModuleTwoDirectionGraph&) = default;
};

// Everything a module's status item or Ambrel segment draws. Each module builds it from its state
// and history; the status view only lays it out and paints it.
struct ModuleIndicatorPresentation {
    std::optional<double> barFraction;                       // absent: no label column and no bar
    std::vector<ModuleHistorySlot> graphSamples;             // empty: no one-direction graph
    std::optional<ModuleTwoDirectionGraph> twoDirectionGraph;  // drawn instead of graphSamples
    std::optional<std::string> symbolName;                   // shown first
    std::vector<ModuleIndicatorTextRow> textRows;            // at most two are shown
    std::optional<std::string> nothingToReportText;          // centred across the strip
    std::string tooltip;
    std::string accessibilityLabel;

    // A centred em dash and nothing else, with the text as tooltip and accessibility label: what a
    // fresh item shows until its first real presentation (with the module's placeholder text), and
    // what a module shows while it has no usable reading.
    static ModuleIndicatorPresentation nothingToReport(const std::string& text) {
        ModuleIndicatorPresentation presentation;
        presentation.nothingToReportText = "\u2014";
        presentation.tooltip = text;
        presentation.accessibilityLabel = text;
        return presentation;
    }

    friend bool operator==(const ModuleIndicatorPresentation&, const ModuleIndicatorPresentation&) = default;
};

}  // namespace pelorix

#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Pelorix/modules/PaletteColor.h"

namespace pelorix {

// Makes one named colour with a Display-P3 value for each appearance (alpha 1); the monitors
// create their named colours through it. Views resolve it when they draw, so one value serves
// both appearances.
PaletteColor dynamicPaletteColor(std::string_view name, PaletteComponents dark, PaletteComponents light);

// Every named colour of the monitors by its name ("moduleInk", "diskWriteField",
// "criticalMemoryPressureAccent" …); none for an unknown name.
std::optional<PaletteColor> namedPaletteColor(std::string_view name);

// The three colours a hero stage paints one ribbon with: ink for the leading dot, core for the
// contour, peak line and glow, field for the fill.
struct HeroTriple {
    PaletteColor ink;
    PaletteColor core;
    PaletteColor field;
    friend bool operator==(const HeroTriple&, const HeroTriple&) = default;
};

// The accent of every single-valued module and its hero stage. Each colour is made once, on first
// use, and kept.
struct ModulePalette {
    static const PaletteColor& moduleInk();
    static const PaletteColor& moduleCore();
    static const PaletteColor& moduleField();
    // A fixed sRGB colour, the same in both appearances; the disk space bar.
    static const PaletteColor& moduleSolidFill();
    static const HeroTriple& heroTriple();
    // App, wired, compressed and cached-files memory, in this order; the memory monitor decides
    // which category takes which.
    static const std::array<PaletteColor, 4>& memoryBreakdownAccents();
    // Efficiency, performance and super clusters of the processor monitor.
    static const std::array<PaletteColor, 3>& processorClusterAccents();
};

// Upload and download of the network module.
struct DirectionPalette {
    static const PaletteColor& uploadInk();
    static const PaletteColor& uploadCore();
    static const PaletteColor& uploadField();
    static const PaletteColor& downloadInk();
    static const PaletteColor& downloadCore();
    static const PaletteColor& downloadField();
    static const HeroTriple& uploadTriple();
    static const HeroTriple& downloadTriple();
};

}  // namespace pelorix

#include "Pelorix/modules/ModulePalette.h"

#include <string>

namespace pelorix {
namespace {

struct NamedColorValues {
    std::string_view name;
    PaletteComponents dark;
    PaletteComponents light;
};

// Display-P3 components, dark then light.
constexpr NamedColorValues namedColorValues[] = {
    {"moduleInk", {0.574, 0.767, 0.957}, {0.224, 0.499, 0.75}},
    {"moduleCore", {0.374, 0.664, 0.94}, {0.247, 0.547, 0.821}},
    {"moduleField", {0.247, 0.547, 0.821}, {0.449, 0.701, 0.945}},
    {"uploadInk", {0.914, 0.653, 0.706}, {0.705, 0.325, 0.426}},
    {"uploadCore", {0.87, 0.498, 0.586}, {0.771, 0.358, 0.467}},
    {"uploadField", {0.771, 0.358, 0.467}, {0.885, 0.554, 0.628}},
    {"downloadInk", {0.595, 0.758, 0.967}, {0.234, 0.484, 0.794}},
    {"downloadCore", {0.413, 0.651, 0.953}, {0.258, 0.53, 0.869}},
    {"downloadField", {0.258, 0.53, 0.869}, {0.48, 0.689, 0.957}},
    {"wiredMemoryBreakdownAccent", {0.626, 0.573, 0.941}, {0.515, 0.456, 0.822}},
    {"compressedMemoryBreakdownAccent", {0.804, 0.511, 0.765}, {0.686, 0.394, 0.649}},
    {"cachedFilesBreakdownAccent", {0.563, 0.652, 0.741}, {0.45, 0.538, 0.625}},
    {"efficiencyClusterAccent", {0.413, 0.732, 0.501}, {0.29, 0.615, 0.388}},
    {"superClusterAccent", {0.695, 0.548, 0.898}, {0.581, 0.431, 0.78}},
    {"diskReadInk", {0.595, 0.758, 0.967}, {0.234, 0.484, 0.794}},
    {"diskReadCore", {0.413, 0.651, 0.953}, {0.258, 0.53, 0.869}},
    {"diskReadField", {0.258, 0.53, 0.869}, {0.48, 0.689, 0.957}},
    {"diskWriteInk", {0.893, 0.654, 0.773}, {0.678, 0.329, 0.521}},
    {"diskWriteCore", {0.843, 0.501, 0.681}, {0.743, 0.362, 0.572}},
    {"diskWriteField", {0.743, 0.362, 0.572}, {0.86, 0.556, 0.713}},
    {"normalMemoryPressureAccent", {0.476, 0.721, 0.445}, {0.389, 0.595, 0.362}},
    {"warningMemoryPressureAccent", {0.75, 0.625, 0.224}, {0.619, 0.514, 0.174}},
    {"criticalMemoryPressureAccent", {0.878, 0.511, 0.475}, {0.727, 0.418, 0.387}},
};

// Only for the names of the table above.
PaletteColor tableColor(std::string_view name) { return *namedPaletteColor(name); }

}  // namespace

PaletteColor dynamicPaletteColor(std::string_view name, PaletteComponents dark, PaletteComponents light) {
    return PaletteColor{std::string(name), dark, light, PaletteColorSpace::displayP3, 1};
}

std::optional<PaletteColor> namedPaletteColor(std::string_view name) {
    for (const auto& values : namedColorValues) {
        if (values.name == name) return dynamicPaletteColor(values.name, values.dark, values.light);
    }
    return std::nullopt;
}

// Function-local statics: made once on first use, thread-safe, kept for the run.
const PaletteColor& ModulePalette::moduleInk() {
    static const PaletteColor color = tableColor("moduleInk");
    return color;
}
const PaletteColor& ModulePalette::moduleCore() {
    static const PaletteColor color = tableColor("moduleCore");
    return color;
}
const PaletteColor& ModulePalette::moduleField() {
    static const PaletteColor color = tableColor("moduleField");
    return color;
}
const PaletteColor& ModulePalette::moduleSolidFill() {
    static const PaletteColor color{"", {0, 119.0 / 255, 182.0 / 255}, {0, 119.0 / 255, 182.0 / 255},
                                    PaletteColorSpace::sRGB, 1};
    return color;
}
const HeroTriple& ModulePalette::heroTriple() {
    static const HeroTriple triple{moduleInk(), moduleCore(), moduleField()};
    return triple;
}
const std::array<PaletteColor, 4>& ModulePalette::memoryBreakdownAccents() {
    static const std::array<PaletteColor, 4> accents{moduleCore(), tableColor("wiredMemoryBreakdownAccent"),
                                                     tableColor("compressedMemoryBreakdownAccent"),
                                                     tableColor("cachedFilesBreakdownAccent")};
    return accents;
}
const std::array<PaletteColor, 3>& ModulePalette::processorClusterAccents() {
    static const std::array<PaletteColor, 3> accents{tableColor("efficiencyClusterAccent"), moduleCore(),
                                                     tableColor("superClusterAccent")};
    return accents;
}

const PaletteColor& DirectionPalette::uploadInk() {
    static const PaletteColor color = tableColor("uploadInk");
    return color;
}
const PaletteColor& DirectionPalette::uploadCore() {
    static const PaletteColor color = tableColor("uploadCore");
    return color;
}
const PaletteColor& DirectionPalette::uploadField() {
    static const PaletteColor color = tableColor("uploadField");
    return color;
}
const PaletteColor& DirectionPalette::downloadInk() {
    static const PaletteColor color = tableColor("downloadInk");
    return color;
}
const PaletteColor& DirectionPalette::downloadCore() {
    static const PaletteColor color = tableColor("downloadCore");
    return color;
}
const PaletteColor& DirectionPalette::downloadField() {
    static const PaletteColor color = tableColor("downloadField");
    return color;
}
const HeroTriple& DirectionPalette::uploadTriple() {
    static const HeroTriple triple{uploadInk(), uploadCore(), uploadField()};
    return triple;
}
const HeroTriple& DirectionPalette::downloadTriple() {
    static const HeroTriple triple{downloadInk(), downloadCore(), downloadField()};
    return triple;
}

}  // namespace pelorix

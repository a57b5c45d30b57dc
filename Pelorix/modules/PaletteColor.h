#pragma once

#include <string>

namespace pelorix {

enum class PaletteColorSpace { displayP3, sRGB };

struct PaletteComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const PaletteComponents&, const PaletteComponents&) = default;
};

// A colour of the monitors' palettes as plain data: one value for the light appearance and one
// for the dark, resolved only when it is drawn (views turn it into a screen colour). A fixed
// colour has the same value for both and no name.
struct PaletteColor {
    std::string name;
    PaletteComponents dark;
    PaletteComponents light;
    PaletteColorSpace colorSpace = PaletteColorSpace::displayP3;
    double alpha = 1;

    const PaletteComponents& components(bool darkAppearance) const { return darkAppearance ? dark : light; }
    friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

}  // namespace pelorix

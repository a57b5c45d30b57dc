#pragma once

#include <cstdint>

#include "Pelorix/settings/SettingsPage.h"

namespace pelorix {

// The gradient tile that stands for a page in the sidebar and in the page header.
struct SettingsPageIconStyle {
    enum class Size { sidebar, header };

    double tileEdge = 20;
    double cornerRadius = 5;
    double symbolPointSize = 11;
    bool isSymbolSemibold = true;  // medium otherwise
    double shadowRadius = 0.75;
    // The white inner border and the shadow under the tile, stronger with increased contrast.
    double borderOpacity = 0.28;
    double borderWidth = 0.5;
    double shadowOpacity = 0.16;

    static SettingsPageIconStyle of(Size size, bool increasedContrast);
};

// Opaque sRGB 0xRRGGBB, from the tile's top edge to its bottom edge.
struct SettingsPageGradient {
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
    friend bool operator==(const SettingsPageGradient&, const SettingsPageGradient&) = default;
};

SettingsPageGradient settingsPageGradient(const SettingsPage& page);

}  // namespace pelorix

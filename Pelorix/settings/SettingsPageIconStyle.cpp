/*
 * Chooses the measurements and colours of a page's icon tile. Size and contrast are applied as
 * independent overrides on the struct's defaults, while the gradient depends on the page alone.
 */
#include "Pelorix/settings/SettingsPageIconStyle.h"

namespace pelorix {

SettingsPageIconStyle SettingsPageIconStyle::of(Size size, bool increasedContrast) {
    // The member defaults are the sidebar look, so Size::sidebar needs no branch.
    SettingsPageIconStyle style;
    if (size == Size::header) {
        style.tileEdge = 44;
        style.cornerRadius = 12;
        style.symbolPointSize = 20;
        style.isSymbolSemibold = false;
        style.shadowRadius = 1.5;
    }
    // Applies to both sizes and touches no field the header branch sets: a high-contrast header
    // has a 44 tile edge and a 1.0 border.
    if (increasedContrast) {
        style.borderOpacity = 0.55;
        style.borderWidth = 1.0;
        style.shadowOpacity = 0.28;
    }
    return style;
}

SettingsPageGradient settingsPageGradient(const SettingsPage& page) {
    switch (page.kind) {
        case SettingsPage::Kind::general: return {0x828282, 0x787878};
        case SettingsPage::Kind::about: return {0x6E75A4, 0x70649A};
        case SettingsPage::Kind::module: break;
    }
    switch (page.module) {
        case ModuleIdentity::date: return {0xDB4D6D, 0xC73E3A};
        case ModuleIdentity::network: return {0x0089A7, 0x268785};
        case ModuleIdentity::cpu: return {0x3A8FB7, 0x1E88A8};
        case ModuleIdentity::gpu: return {0x8F77B5, 0xA8497A};
        case ModuleIdentity::memory: return {0x24936E, 0x00896C};
        case ModuleIdentity::disk: return {0xC1693C, 0x9B6E23};
        case ModuleIdentity::sensors: return {0xD75455, 0xA36336};
        case ModuleIdentity::battery: return {0x6A8372, 0x1B813E};
    }
    // A module value without a case gets the zero gradient, which is black from top to bottom.
    return {};
}

}  // namespace pelorix

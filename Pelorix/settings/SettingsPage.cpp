/*
 * Maps a settings page to its title, subtitle, symbol and usage value. Each lookup decides by kind
 * first and consults the module only for module pages, so the module stored in a General or About
 * page has no effect. For example, about() carries the date module but still yields "About".
 */
#include "Pelorix/settings/SettingsPage.h"

#include "Pelorix/modules/ModuleDisplayName.h"

namespace pelorix {

// Module titles come from moduleDisplayName, so the page uses the same source of names as the
// sidebar's accessibility label.
std::string_view SettingsPage::title() const {
    switch (kind) {
        case Kind::general: return "General";
        case Kind::about: return "About";
        case Kind::module: return moduleDisplayName(module);
    }
    // Reached only if kind holds a value outside its enumerators. The switches here have no
    // default, which lets compiler warnings point out an enumerator added without a case.
    return "";
}

std::string_view SettingsPage::subtitle() const {
    switch (kind) {
        case Kind::general: return "App-wide behavior, updates, and The Ambrel.";
        case Kind::about: return "Version information and ways to get in touch.";
        // Breaking out leads to the module switch below; general and about have already returned.
        case Kind::module: break;
    }
    switch (module) {
        case ModuleIdentity::date: return "Menu bar date, world clocks, and calendar visibility.";
        case ModuleIdentity::network: return "Throughput history, Wi-Fi details, and public network status.";
        case ModuleIdentity::cpu: return "Choose how current processor activity appears in the menu bar.";
        case ModuleIdentity::gpu: return "Choose how current graphics activity appears in the menu bar.";
        case ModuleIdentity::memory: return "Choose how current memory usage appears in the menu bar.";
        case ModuleIdentity::disk: return "Choose how storage space or disk activity appears in the menu bar.";
        case ModuleIdentity::sensors: return "Temperature display and fan cooling.";
        case ModuleIdentity::battery: return "Control Pelorix's native battery status item.";
    }
    return "";
}

// Follows the same two steps as subtitle(): a new module needs an entry in both, or it ends at the
// empty string.
std::string_view SettingsPage::symbolName() const {
    switch (kind) {
        case Kind::general: return "gearshape";
        case Kind::about: return "info.circle";
        case Kind::module: break;
    }
    switch (module) {
        case ModuleIdentity::date: return "calendar";
        case ModuleIdentity::network: return "network";
        case ModuleIdentity::cpu: return "cpu";
        case ModuleIdentity::gpu: return "square.stack.3d.up";
        case ModuleIdentity::memory: return "memorychip";
        case ModuleIdentity::disk: return "internaldrive";
        case ModuleIdentity::sensors: return "thermometer.variable";
        case ModuleIdentity::battery: return "battery.100percent";
    }
    return "";
}

// Translates page identity into the separate vocabulary used by telemetry, so a new module needs a
// matching SettingsPageUsage value as well.
SettingsPageUsage SettingsPage::usage() const {
    switch (kind) {
        case Kind::general: return SettingsPageUsage::general;
        case Kind::about: return SettingsPageUsage::about;
        case Kind::module: break;
    }
    switch (module) {
        case ModuleIdentity::date: return SettingsPageUsage::date;
        case ModuleIdentity::network: return SettingsPageUsage::network;
        case ModuleIdentity::cpu: return SettingsPageUsage::cpu;
        case ModuleIdentity::gpu: return SettingsPageUsage::gpu;
        case ModuleIdentity::memory: return SettingsPageUsage::memory;
        case ModuleIdentity::disk: return SettingsPageUsage::disk;
        case ModuleIdentity::sensors: return SettingsPageUsage::sensors;
        case ModuleIdentity::battery: return SettingsPageUsage::battery;
    }
    // This fallback would count an unmapped module as a General view rather than leave it
    // unreported.
    return SettingsPageUsage::general;
}

}  // namespace pelorix

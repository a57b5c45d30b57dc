#pragma once

#include <string_view>

#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/UsageSignalWords.h"

namespace pelorix {

// A page of the settings window: General, one per module, About. Two pages are equal when they
// are the same kind and, for a module page, name the same module.
struct SettingsPage {
    enum class Kind { general, about, module };
    Kind kind = Kind::general;
    ModuleIdentity module = ModuleIdentity::date;  // for Kind::module only

    static SettingsPage general() { return {}; }
    static SettingsPage about() { return {Kind::about, ModuleIdentity::date}; }
    static SettingsPage modulePage(ModuleIdentity identity) { return {Kind::module, identity}; }

    std::string_view title() const;
    std::string_view subtitle() const;
    // The symbol of the page's icon tile.
    std::string_view symbolName() const;
    // How a view of the page is reported.
    SettingsPageUsage usage() const;

    friend bool operator==(const SettingsPage& a, const SettingsPage& b) {
        return a.kind == b.kind && (a.kind != Kind::module || a.module == b.module);
    }
};

}  // namespace pelorix

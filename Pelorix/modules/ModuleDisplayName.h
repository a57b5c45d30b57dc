#pragma once

#include <string_view>

#include "Pelorix/vocabulary/ModuleIdentity.h"

namespace pelorix {

// The module's name as a title: its popover's and its floating window's.
constexpr std::string_view moduleDisplayName(ModuleIdentity identity) {
    switch (identity) {
        case ModuleIdentity::date: return "Date";
        case ModuleIdentity::network: return "Network";
        case ModuleIdentity::cpu: return "CPU";
        case ModuleIdentity::gpu: return "GPU";
        case ModuleIdentity::memory: return "Memory";
        case ModuleIdentity::disk: return "Disk";
        case ModuleIdentity::sensors: return "Sensors";
        case ModuleIdentity::battery: return "Battery";
    }
    return "";
}

}  // namespace pelorix

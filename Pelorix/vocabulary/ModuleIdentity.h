#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pelorix {

// The eight modules, in their fixed order: the ordinal is the start order, the iteration order
// and the order of the module pages in settings. The raw word is the stored and sent form.
enum class ModuleIdentity { date, network, cpu, gpu, memory, disk, sensors, battery };

inline constexpr std::array<ModuleIdentity, 8> allModuleIdentities{
    ModuleIdentity::date,   ModuleIdentity::network, ModuleIdentity::cpu,     ModuleIdentity::gpu,
    ModuleIdentity::memory, ModuleIdentity::disk,    ModuleIdentity::sensors, ModuleIdentity::battery};

constexpr std::size_t ordinal(ModuleIdentity identity) { return static_cast<std::size_t>(identity); }

constexpr std::string_view rawValue(ModuleIdentity identity) {
    constexpr std::array<std::string_view, 8> words{"date", "network", "cpu",     "gpu",
                                                    "memory", "disk",  "sensors", "battery"};
    return words[ordinal(identity)];
}

// Accepts exactly the eight words, case-sensitively.
constexpr std::optional<ModuleIdentity> moduleIdentityFromRaw(std::string_view raw) {
    for (auto identity : allModuleIdentities) {
        if (rawValue(identity) == raw) return identity;
    }
    return std::nullopt;
}

}  // namespace pelorix

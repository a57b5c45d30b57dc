/*
 * Maps each entry point to its raw word and back. The switch is the single source of the words,
 * and the reverse lookup searches the array through it.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pelorix {

// How the user reached the application; the raw word is what the analytics service receives.
enum class EngagementEntryPoint { date, standaloneModule, ambrelSegment, settingsCommand, contextMenu };

// A new enumerator must be added here too, with the size raised, or its word is not recognised.
inline constexpr std::array<EngagementEntryPoint, 5> allEngagementEntryPoints{
    EngagementEntryPoint::date, EngagementEntryPoint::standaloneModule, EngagementEntryPoint::ambrelSegment,
    EngagementEntryPoint::settingsCommand, EngagementEntryPoint::contextMenu};

constexpr std::string_view rawValue(EngagementEntryPoint entryPoint) {
    switch (entryPoint) {
        case EngagementEntryPoint::date: return "date";
        case EngagementEntryPoint::standaloneModule: return "standalone_module";
        case EngagementEntryPoint::ambrelSegment: return "ambrel_segment";
        case EngagementEntryPoint::settingsCommand: return "settings_command";
        case EngagementEntryPoint::contextMenu: return "context_menu";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "date";
}

// The match is exact: "context_menu" gives contextMenu, while "contextMenu" or an empty text gives
// none.
constexpr std::optional<EngagementEntryPoint> engagementEntryPointFromRaw(std::string_view raw) {
    for (auto entryPoint : allEngagementEntryPoints) {
        if (rawValue(entryPoint) == raw) return entryPoint;
    }
    return std::nullopt;
}

}  // namespace pelorix

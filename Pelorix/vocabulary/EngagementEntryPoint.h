#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Pelorix/vocabulary/UsageSignalWords.h"

namespace pelorix {

// How the user reached the application; the raw word is what the analytics service receives.
enum class EngagementEntryPoint { date, standaloneModule, ambrelSegment, settingsCommand, contextMenu };

template <>
struct UsageSignalWordTable<EngagementEntryPoint> {
    static constexpr auto words = std::to_array<std::string_view>(
        {"date", "standalone_module", "ambrel_segment", "settings_command", "context_menu"});
};

constexpr std::optional<EngagementEntryPoint> engagementEntryPointFromRaw(std::string_view raw) {
    return fromRawValue<EngagementEntryPoint>(raw);
}

}  // namespace pelorix

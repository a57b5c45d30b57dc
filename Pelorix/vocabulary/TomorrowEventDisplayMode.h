/*
 * Pairs a two-way choice with its text form, so text written by rawValue reads back as the same
 * mode.
 */
#pragma once

#include <optional>
#include <string_view>

namespace pelorix {

// How many of tomorrow's events the agenda previews.
enum class TomorrowEventDisplayMode { firstTwo, all };

constexpr std::string_view rawValue(TomorrowEventDisplayMode mode) {
    return mode == TomorrowEventDisplayMode::all ? "all" : "firstTwo";
}

constexpr std::optional<TomorrowEventDisplayMode> tomorrowEventDisplayModeFromRaw(std::string_view raw) {
    // Matching is exact: the analytics word "first_two" gives no value here.
    if (raw == "firstTwo") return TomorrowEventDisplayMode::firstTwo;
    if (raw == "all") return TomorrowEventDisplayMode::all;
    return std::nullopt;
}

}  // namespace pelorix

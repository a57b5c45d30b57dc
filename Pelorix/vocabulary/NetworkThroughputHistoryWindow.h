/*
 * Names the selectable history windows and converts them to and from the words that stand for
 * them.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pelorix {

// How far back the network popover's throughput history reaches.
enum class NetworkThroughputHistoryWindow { oneMinute, fiveMinutes, fifteenMinutes };

// The parser below tries just the windows listed here, so a new enumerator must be added to this
// array and to the switch in rawValue.
inline constexpr std::array<NetworkThroughputHistoryWindow, 3> allNetworkThroughputHistoryWindows{
    NetworkThroughputHistoryWindow::oneMinute, NetworkThroughputHistoryWindow::fiveMinutes,
    NetworkThroughputHistoryWindow::fifteenMinutes};

constexpr std::string_view rawValue(NetworkThroughputHistoryWindow window) {
    switch (window) {
        case NetworkThroughputHistoryWindow::oneMinute: return "oneMinute";
        case NetworkThroughputHistoryWindow::fiveMinutes: return "fiveMinutes";
        case NetworkThroughputHistoryWindow::fifteenMinutes: return "fifteenMinutes";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "oneMinute";
}

// The match is exact and case-sensitive: "fiveMinutes" is found, "FiveMinutes" gives none.
constexpr std::optional<NetworkThroughputHistoryWindow> networkThroughputHistoryWindowFromRaw(std::string_view raw) {
    for (auto window : allNetworkThroughputHistoryWindows) {
        if (rawValue(window) == raw) return window;
    }
    return std::nullopt;
}

}  // namespace pelorix

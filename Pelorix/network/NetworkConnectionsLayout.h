#pragma once

#include <vector>

#include "Pelorix/network/NetworkInterfaceDetails.h"

namespace pelorix {

// The popover's fixed heights around the Connections list, in points: everything above it with
// and without the Internet section, and what the Wi-Fi section adds.
struct NetworkPopoverHeights {
    static constexpr double width = 320;
    static constexpr double reservedWithoutPublicStatus = 372;
    static constexpr double reservedWithPublicStatus = 447;
    static constexpr double wifiSection = 115;
    static constexpr double minimumListHeight = 42;
};

// The height of the Connections content area: it grows with the listed addresses, never below
// 42 points, and stops where the popover would pass its maximum height (the list then scrolls).
double networkConnectionsListHeight(const std::vector<MeasuredInterfaceDetails>& interfaceDetails,
                                    bool showsPublicNetworkStatus, bool showsWiFiDetails, double maximumContentHeight);

// A control that appears only where it is wanted: under the pointer's row, with keyboard focus,
// or always while a screen reader runs.
inline bool isHoverRevealed(bool isPointerOverRow, bool isFocused, bool screenReaderRunning) {
    return isPointerOverRow || isFocused || screenReaderRunning;
}

}  // namespace pelorix

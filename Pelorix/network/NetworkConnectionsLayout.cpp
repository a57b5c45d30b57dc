/*
 * Adds up row heights per interface, then clamps the sum between a fixed minimum and the room the
 * popover's other sections leave.
 */
#include "Pelorix/network/NetworkConnectionsLayout.h"

#include <algorithm>

namespace pelorix {

double networkConnectionsListHeight(const std::vector<MeasuredInterfaceDetails>& interfaceDetails,
                                    bool showsPublicNetworkStatus, bool showsWiFiDetails, double maximumContentHeight) {
    double content = 0;
    std::size_t listed = 0;
    for (const auto& details : interfaceDetails) {
        if (details.localAddresses.empty()) continue;
        content += 14 + 17 * static_cast<double>(details.localAddresses.size());
        ++listed;
    }
    // Gaps lie only between listed interfaces: one with one address and one with two give 31 + 48
    // + 15 = 94. The count is unsigned, so without the check zero minus one would wrap.
    if (listed >= 1) content += 15 * static_cast<double>(listed - 1);
    if (listed != interfaceDetails.size()) content += listed == 0 ? 14 : 21;
    double reserved = showsPublicNetworkStatus ? NetworkPopoverHeights::reservedWithPublicStatus
                                               : NetworkPopoverHeights::reservedWithoutPublicStatus;
    if (showsWiFiDetails) reserved += NetworkPopoverHeights::wifiSection;
    const double minimum = NetworkPopoverHeights::minimumListHeight;
    // The upper limit is itself raised to the minimum, so a tiny maximum still gives 42.
    return std::min(std::max(content, minimum), std::max(maximumContentHeight - reserved, minimum));
}

}  // namespace pelorix

// One datagram of the kernel's RTM_GETLINK dump, or of its RTM_GETSTATS dump of the interfaces'
// counters, as the interface counters reader parses them.
#include "Pelorix/readers/NetworkInterfaceSnapshot.h"
#include "platform/readers/RtnetlinkLinkParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    // The fixtures' dumps were asked for with sequence number 1; try the one that matches and
    // one that does not, which steps over every message.
    for (std::uint32_t sequence : {1u, 0x7fffffffu}) {
        try {
            (void)platform::parseRtnetlinkLinkDump(std::span(data, size), sequence);
        } catch (const LinuxRouteSnapshotError&) {
            // A malformed message or the kernel's error: the documented answers.
        }
        try {
            for (const auto& link : platform::parseRtnetlinkStatsDump(std::span(data, size), sequence).links) {
                fuzz::require(link.index != 0, "counters belong to an interface");
            }
        } catch (const LinuxRouteSnapshotError&) {
            // The same answers.
        }
    }
    return 0;
}

// The stored world-clock list as the clocks store decodes it, and a write of what was decoded.
#include "Pelorix/world-clocks/WorldClock.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto decoded = decodeWorldClocks(fuzz::textOf(data, size));
    if (!decoded) return 0;
    const auto clocks = WorldClock::normalizedList(*decoded);
    const auto encoded = encodeWorldClocks(clocks);
    if (!encoded) return 0;  // texts that are not UTF-8 are refused, not written
    const auto again = decodeWorldClocks(*encoded);
    fuzz::require(again.has_value(), "a written list decodes again");
    fuzz::require(*again == clocks, "a written list decodes as it was written");
    return 0;
}

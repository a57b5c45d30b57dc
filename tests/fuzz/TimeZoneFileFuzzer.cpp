// A compiled zone file of the system's time-zone data and the POSIX rule at its end, read as the
// world clocks and calendars read every zone, and turned into the formatting library's zone.
#include <unicode/timezone.h>

#include "Pelorix/world-clocks/IcuZoneFromFile.h"
#include "Pelorix/world-clocks/TimeZoneFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto text = fuzz::textOf(data, size);
    (void)parsePosixTimeZoneRule(text);
    const auto file = parseTimeZoneFile(text);
    if (!file) return 0;
    fuzz::require(!file->types.empty(), "a zone file has a local time type");
    for (std::size_t i = 0; i < file->transitions.size(); ++i) {
        fuzz::require(file->transitions[i].type < file->types.size(), "transitions name existing types");
        fuzz::require(i == 0 || file->transitions[i - 1].at < file->transitions[i].at, "transitions ascend");
    }
    if (auto zone = worldclocks::icuZoneFromFile("Fuzz/Zone", *file)) {
        std::int32_t raw = 0;
        std::int32_t savings = 0;
        UErrorCode status = U_ZERO_ERROR;
        for (double at : {-1e12, 0.0, 1.8e12, 4e12}) zone->getOffset(at, false, raw, savings, status);
    }
    return 0;
}

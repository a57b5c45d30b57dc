// tzdata's zone.tab and the link lines of tzdata.zi, as the city catalog reads them.
#include "Pelorix/world-clocks/WorldClockCatalog.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), 2);
    const auto cities = parseZoneTab(parts[0]);
    const auto links = parseTimeZoneLinks(parts[1]);
    for (const auto& [link, target] : links) (void)resolveTimeZoneLink(link, links);
    for (const auto& city : cities) (void)resolveTimeZoneLink(city.timeZoneIdentifier, links);
    const auto unique = uniqueSortedCities(cities);
    fuzz::require(unique.size() <= cities.size(), "the catalog never invents a place");
    return 0;
}

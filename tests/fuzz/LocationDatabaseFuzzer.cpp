// The desktop's location database (XML), as the city catalog reads its cities.
#include "Pelorix/world-clocks/LocationDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const TimeZoneLinks links{{"Asia/Calcutta", "Asia/Kolkata"}, {"A", "B"}, {"B", "A"}};
    for (const auto& city : parseLocationDatabase(fuzz::textOf(data, size), links)) {
        fuzz::require(city.isValid(), "the database gives valid places only");
    }
    return 0;
}

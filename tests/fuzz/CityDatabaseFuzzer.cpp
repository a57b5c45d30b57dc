// The system's city database file, as the city catalog loads it.
#include "Pelorix/world-clocks/WorldClockCatalog.h"
#include "tests/fuzz/FuzzSupport.h"

// Writes the input as CityInfo.db, loads the catalog from it and aborts if a returned city is not
// valid.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto folder = fuzz::ScratchFolder::freshSubfolder("catalog");
    fuzz::writeFile(folder / "CityInfo.db", fuzz::textOf(data, size));
    // The folder was just emptied, so zone.tab and tzdata.zi name files that do not exist.
    const WorldClockCatalog catalog({folder / "CityInfo.db", folder / "zone.tab", folder / "tzdata.zi"});
    for (const auto& city : catalog.loadWorldClockCities()) {
        fuzz::require(city.isValid(), "the catalog holds valid places only");
    }
    return 0;
}

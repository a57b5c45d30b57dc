// The software-update feed as the updater parses it, and the choice of the newest release.
#include "Pelorix/app/SoftwareUpdateFeed.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto items = parseSoftwareUpdateFeed(fuzz::textOf(data, size));
    if (!items) return 0;
    const SoftwareVersion running{"1.0.0", "1"};
    const auto newest = newestSoftwareUpdate(*items, running, {"beta"});
    if (newest) {
        const auto order = compareVersions(newest->version, running);
        fuzz::require(order && *order > 0, "an offered update is newer than the running version");
    }
    for (const auto& item : *items) (void)compareVersions(item.version, running);
    return 0;
}

// /proc/self/mountinfo and the volume choice made from its entries.
#include "platform/readers/MountinfoParser.h"
#include "tests/fuzz/FuzzSupport.h"

// Parses the input as a mount table, picks the visible volumes and aborts if there are more of
// them than parsed mounts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto mounts = platform::parseMountinfo(fuzz::textOf(data, size));
    const auto volumes = platform::visibleVolumeMounts(mounts);
    fuzz::require(volumes.size() <= mounts.size(), "the volumes are a subset of the mounts");
    return 0;
}

// /proc/meminfo and the memory breakdown and swap figures computed from it.
#include "platform/readers/ProcMeminfoParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto values = platform::parseMeminfo(fuzz::textOf(data, size));
    try {
        (void)platform::memoryBreakdown(values, size);
    } catch (const LinuxMemorySnapshotError&) {
        // A needed field missing: the documented answer.
    }
    if (auto swap = platform::swapUsage(values)) {
        fuzz::require(swap->usedBytes <= swap->totalBytes, "swap in use never exceeds swap in total");
    }
    return 0;
}

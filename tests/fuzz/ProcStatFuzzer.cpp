// /proc/stat's per-processor lines and /proc/loadavg, as the processor reader parses them.
#include "platform/readers/ProcStatParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto text = fuzz::textOf(data, size);
    try {
        const auto cores = platform::parseProcStatCoreTicks(text);
        fuzz::require(!cores.empty(), "a parsed processor table lists at least one processor");
    } catch (const LinuxCPUSnapshotError&) {
        // The documented answer to a malformed table.
    }
    (void)platform::parseLoadAverages(text);
    return 0;
}

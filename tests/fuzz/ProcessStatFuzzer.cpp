// /proc/[pid]/stat and the name repair that reads cmdline and the exe link beside it.
#include "platform/readers/LinuxProcessUsageLoader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pelorix::platform::LinuxProcessUsageLoader;
    // stat, then cmdline, then the exe link's target (none when that part is empty).
    const auto parts = pelorix::fuzz::partsOf(pelorix::fuzz::textOf(data, size), 3);
    const auto stat = LinuxProcessUsageLoader::parseStat(parts[0]);
    const std::string comm = stat ? stat->commBytes : std::string(parts[0].substr(0, 32));
    std::optional<std::string> executable;
    if (!parts[2].empty()) executable = std::string(parts[2]);
    (void)LinuxProcessUsageLoader::fullName(comm, parts[1], executable);
    return 0;
}

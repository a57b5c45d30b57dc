// /proc/[pid]/io, which the kernel may also refuse or cut short.
#include "platform/readers/LinuxProcessUsageLoader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)pelorix::platform::LinuxProcessUsageLoader::parseIO(pelorix::fuzz::textOf(data, size));
    return 0;
}

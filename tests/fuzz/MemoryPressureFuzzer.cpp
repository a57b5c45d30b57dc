// /proc/pressure/memory and a zram device's mm_stat, the other memory reader inputs.
#include "platform/readers/ProcMeminfoParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = pelorix::fuzz::textOf(data, size);
    (void)pelorix::platform::parseMemoryPressure(text, 0.1);
    (void)pelorix::platform::parseZramMemoryUsed(text);
    return 0;
}

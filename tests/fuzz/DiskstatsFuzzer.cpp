// /proc/diskstats, read beside a fixed /sys/block tree, as the disk counters reader reads it.
#include "Pelorix/readers/DiskSnapshot.h"
#include "platform/readers/BlockDevices.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto proc = fuzz::ScratchFolder::freshSubfolder("proc");
    fuzz::writeFile(proc / "diskstats", fuzz::textOf(data, size));
    try {
        (void)platform::readPhysicalDiskCounters(PELORIX_FIXTURES "/sys/amd64-8core-vm", proc.string());
    } catch (const LinuxDiskSnapshotError&) {
        // A kept disk without a usable line: the documented answer.
    }
    return 0;
}

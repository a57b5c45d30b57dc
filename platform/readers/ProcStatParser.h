#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Pelorix/readers/CPUSnapshot.h"

namespace pelorix::platform {

// The per-processor "cpuN" lines of /proc/stat as tick counters, indexed by processor number.
// A processor missing between two listed ones (offline) keeps its place with zero ticks.
//
// The kernel's ten columns fold into four so that no counter can step back between reads:
//   user   = user (the kernel already counts guest time in it; adding guest would count twice)
//   nice   = nice (already holds guest_nice)
//   system = system + irq + softirq
//   idle   = idle + iowait: per-processor iowait alone can decrease on tickless kernels, while
//            the sum is the processor's whole idle time and only grows
// steal is left out: the time went to another guest, it was neither busy nor idle here.
//
// Throws LinuxCPUSnapshotError(malformedProcessorInfo) when there is no processor line or a
// processor line has fewer than four counters or a value that is not a number.
std::vector<CPUCoreTicks> parseProcStatCoreTicks(std::string_view text);

// The first three fields of /proc/loadavg; none when they are missing or not numbers.
std::optional<CPULoadAverages> parseLoadAverages(std::string_view text);

}  // namespace pelorix::platform

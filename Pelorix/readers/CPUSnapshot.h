#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/ReaderError.h"

namespace pelorix {

// Cumulative tick counters of one logical processor since boot.
struct CPUCoreTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;

    friend bool operator==(const CPUCoreTicks&, const CPUCoreTicks&) = default;
};

enum class CPUCoreClusterKind { efficiency, performance, super, unspecified };

struct CPUCoreCluster {
    CPUCoreClusterKind kind = CPUCoreClusterKind::unspecified;
    std::int64_t coreCount = 0;

    friend bool operator==(const CPUCoreCluster&, const CPUCoreCluster&) = default;
};

struct CPULoadAverages {
    double oneMinute = 0;
    double fiveMinutes = 0;
    double fifteenMinutes = 0;

    friend bool operator==(const CPULoadAverages&, const CPULoadAverages&) = default;
};

struct CPUSnapshot {
    std::vector<CPUCoreTicks> coreTicks;  // one per logical processor, in the kernel's order
    std::vector<CPUCoreCluster> clusters;
    CPULoadAverages loadAverages;
    double uptime = 0;  // seconds since boot

    friend bool operator==(const CPUSnapshot&, const CPUSnapshot&) = default;
};

// One performance level as the kernel describes it: a name (may be empty) and how many
// logical processors belong to it. Level 0 is the fastest.
struct CPUPerformanceLevel {
    std::string name;
    std::int64_t logicalCoreCount = 0;

    friend bool operator==(const CPUPerformanceLevel&, const CPUPerformanceLevel&) = default;
};

enum class CPUSnapshotErrorKind { systemCall, malformedProcessorInfo, malformedBootTime, loadAveragesUnavailable };

std::string_view describe(CPUSnapshotErrorKind kind);

using LinuxCPUSnapshotError = ReaderError<CPUSnapshotErrorKind>;

// One reading of the processor statistics per call; throws LinuxCPUSnapshotError.
class CPUSnapshotReading {
public:
    virtual ~CPUSnapshotReading() = default;
    virtual CPUSnapshot read() const = 0;
};

}  // namespace pelorix

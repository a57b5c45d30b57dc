#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Pelorix/readers/ReaderError.h"

namespace pelorix {

struct MemoryBreakdown {
    std::uint64_t appBytes = 0;
    std::uint64_t wiredBytes = 0;
    std::uint64_t compressedBytes = 0;  // memory the compressor holds, not the uncompressed size
    std::uint64_t cachedFilesBytes = 0;

    friend bool operator==(const MemoryBreakdown&, const MemoryBreakdown&) = default;
};

struct MemorySwapUsage {
    std::uint64_t usedBytes = 0;
    std::uint64_t totalBytes = 0;

    friend bool operator==(const MemorySwapUsage&, const MemorySwapUsage&) = default;
};

enum class MemoryPressureLevel { normal, warning, critical };

struct MemorySnapshot {
    std::uint64_t installedMemoryBytes = 0;  // never 0 in a returned snapshot
    MemoryBreakdown breakdown;
    std::optional<MemorySwapUsage> swap;
    std::optional<MemoryPressureLevel> pressureLevel;

    friend bool operator==(const MemorySnapshot&, const MemorySnapshot&) = default;
};

enum class MemorySnapshotErrorKind {
    systemCall,
    malformedStatistics,
    malformedPageSize,
    malformedInstalledMemory,
    inconsistentPageCounts,
};

std::string_view describe(MemorySnapshotErrorKind kind);

using LinuxMemorySnapshotError = ReaderError<MemorySnapshotErrorKind>;

// One reading of the memory statistics per call; throws LinuxMemorySnapshotError.
class MemorySnapshotReading {
public:
    virtual ~MemorySnapshotReading() = default;
    virtual MemorySnapshot read() const = 0;
};

}  // namespace pelorix

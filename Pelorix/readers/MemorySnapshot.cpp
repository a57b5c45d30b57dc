#include "Pelorix/readers/MemorySnapshot.h"

namespace pelorix {

std::string_view describe(MemorySnapshotErrorKind kind) {
    switch (kind) {
        case MemorySnapshotErrorKind::systemCall: return "memory statistics: system call failed";
        case MemorySnapshotErrorKind::malformedStatistics: return "memory statistics: malformed statistics";
        case MemorySnapshotErrorKind::malformedPageSize: return "memory statistics: malformed page size";
        case MemorySnapshotErrorKind::malformedInstalledMemory: return "memory statistics: malformed installed memory";
        case MemorySnapshotErrorKind::inconsistentPageCounts: return "memory statistics: inconsistent page counts";
    }
    return "memory statistics: unknown error";
}

}  // namespace pelorix

#include "Pelorix/readers/DiskSnapshot.h"

namespace pelorix {

std::string_view describe(DiskSnapshotErrorKind kind) {
    switch (kind) {
        case DiskSnapshotErrorKind::systemCall: return "disk statistics: system call failed";
        case DiskSnapshotErrorKind::volumeEnumerationFailed: return "disk statistics: volume enumeration failed";
        case DiskSnapshotErrorKind::blockDriverMatchingFailed: return "disk statistics: no block devices to match";
        case DiskSnapshotErrorKind::malformedPhysicalDriver: return "disk statistics: malformed physical disk";
    }
    return "disk statistics: unknown error";
}

}  // namespace pelorix

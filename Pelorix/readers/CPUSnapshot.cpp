#include "Pelorix/readers/CPUSnapshot.h"

namespace pelorix {

std::string_view describe(CPUSnapshotErrorKind kind) {
    switch (kind) {
        case CPUSnapshotErrorKind::systemCall: return "processor statistics: system call failed";
        case CPUSnapshotErrorKind::malformedProcessorInfo: return "processor statistics: malformed processor info";
        case CPUSnapshotErrorKind::malformedBootTime: return "processor statistics: malformed boot time";
        case CPUSnapshotErrorKind::loadAveragesUnavailable: return "processor statistics: load averages unavailable";
    }
    return "processor statistics: unknown error";
}

}  // namespace pelorix

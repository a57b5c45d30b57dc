#include "Pelorix/readers/NetworkInterfaceSnapshot.h"

namespace pelorix {

std::string_view describe(RouteSnapshotErrorKind kind) {
    switch (kind) {
        case RouteSnapshotErrorKind::systemCall: return "interface statistics: system call failed";
        case RouteSnapshotErrorKind::malformedMessage: return "interface statistics: malformed message";
    }
    return "interface statistics: unknown error";
}

}  // namespace pelorix

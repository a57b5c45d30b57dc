#include "Pelorix/readers/IOReportSnapshot.h"

#include <utility>

namespace pelorix {

std::string_view describe(IOReportReaderErrorKind kind) {
    switch (kind) {
        case IOReportReaderErrorKind::unsupportedArchitecture: return "residency report: unsupported on this machine";
        case IOReportReaderErrorKind::libraryUnavailable: return "residency report: library unavailable";
        case IOReportReaderErrorKind::symbolUnavailable: return "residency report: symbol unavailable";
        case IOReportReaderErrorKind::invalidSelection: return "residency report: invalid channel selection";
        case IOReportReaderErrorKind::channelSelectionUnavailable: return "residency report: channels unavailable";
        case IOReportReaderErrorKind::subscriptionUnavailable: return "residency report: subscription unavailable";
        case IOReportReaderErrorKind::sampleUnavailable: return "residency report: sample unavailable";
        case IOReportReaderErrorKind::malformedChannel: return "residency report: malformed channel";
        case IOReportReaderErrorKind::frequencyTableUnavailable: return "residency report: frequency table unavailable";
    }
    return "residency report: unknown error";
}

IOReportSnapshot IOReportSnapshotResult::take() && {
    if (!snapshot) throw error.value_or(IOReportReaderError(IOReportReaderErrorKind::sampleUnavailable));
    return std::move(*snapshot);
}

IOReportSnapshotResult IOReportSnapshotReading::trySnapshot() {
    try {
        return {snapshot(), std::nullopt};
    } catch (const IOReportReaderError& error) {
        return IOReportSnapshotResult::failed(error);
    }
}

}  // namespace pelorix

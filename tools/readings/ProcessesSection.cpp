// The processes section of pelorix-readings: one scan of every process, as the process-usage
// reader makes it, read directly (the shared reader only scans in the background while a popover
// is open).
#include <string>

#include "platform/readers/LinuxProcessUsageLoader.h"
#include "tools/readings/ReadingsJSON.h"

namespace pelorix::tools {

namespace {

// No default label, so a compiler that checks switches over enums can warn when a kind is added
// without a name here.
std::string describe(ProcessUsageReaderError::Kind kind) {
    switch (kind) {
        case ProcessUsageReaderError::Kind::enumerationUnavailable: return "enumerationUnavailable";
        case ProcessUsageReaderError::Kind::processTableChangedTooQuickly: return "processTableChangedTooQuickly";
        case ProcessUsageReaderError::Kind::noReadableProcesses: return "noReadableProcesses";
        case ProcessUsageReaderError::Kind::timebaseUnavailable: return "timebaseUnavailable";
    }
    // Reached only if the value matches none of the enumerators above.
    return "unknown";
}

}  // namespace

// A load failure comes back as a value, not an exception, so it is turned into an error object
// here; the catch in main's section() handles only what is thrown.
nlohmann::ordered_json processesSection() {
    auto result = platform::LinuxProcessUsageLoader().load();
    if (const auto* error = std::get_if<ProcessUsageReaderError>(&result)) {
        return {{"error", describe(error->kind)}, {"code", error->code}};
    }
    // The reference points into result, which must stay alive until the JSON is built.
    const auto& snapshot = std::get<ProcessUsageSnapshot>(result);
    // Starting from an array makes an empty process list print as [] rather than null.
    auto processes = nlohmann::ordered_json::array();
    for (const auto& process : snapshot.processes) {
        processes.push_back({{"processIdentifier", process.identity.processIdentifier},
                             {"startTime", process.identity.startTime},
                             {"name", process.name},
                             {"cpuTime", process.cpuTime},
                             {"residentMemoryBytes", process.residentMemoryBytes},
                             {"diskReadBytes", process.diskReadBytes},
                             {"diskWrittenBytes", process.diskWrittenBytes}});
    }
    // Moving hands the finished array over without copying every process entry.
    return {{"capturedAt", snapshot.capturedAt}, {"processes", std::move(processes)}};
}

}  // namespace pelorix::tools

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Uuid.h"
#include "Pelorix/readers/ProcessIdentity.h"

namespace pelorix {

// One process in one snapshot.
struct ProcessUsageCounters {
    ProcessIdentity identity;
    std::string name;
    // Seconds of user plus system processor time since the process started.
    double cpuTime = 0;
    std::uint64_t residentMemoryBytes = 0;
    std::uint64_t diskReadBytes = 0;
    std::uint64_t diskWrittenBytes = 0;

    friend bool operator==(const ProcessUsageCounters&, const ProcessUsageCounters&) = default;
};

// Every readable process at one moment.
struct ProcessUsageSnapshot {
    // Seconds since boot on the continuous clock, so it compares with the demand's clock.
    double capturedAt = 0;
    std::vector<ProcessUsageCounters> processes;
    // Set by a popover demand; the shared reader leaves it empty.
    std::optional<platform::Uuid> collectionID;

    friend bool operator==(const ProcessUsageSnapshot&, const ProcessUsageSnapshot&) = default;
};

// The only answers other than a snapshot that a process-usage read gives.
enum class ProcessUsageSnapshotReadError { collecting, unavailable };

using ProcessUsageReadResult = std::variant<ProcessUsageSnapshot, ProcessUsageSnapshotReadError>;

// Why one whole process scan failed. `code` is the errno of the call that failed, 0 otherwise.
struct ProcessUsageReaderError {
    enum class Kind { enumerationUnavailable, processTableChangedTooQuickly, noReadableProcesses, timebaseUnavailable };
    Kind kind = Kind::enumerationUnavailable;
    int code = 0;

    friend bool operator==(const ProcessUsageReaderError&, const ProcessUsageReaderError&) = default;
};

using ProcessUsageLoadResult = std::variant<ProcessUsageSnapshot, ProcessUsageReaderError>;

}  // namespace pelorix

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/ReaderError.h"

namespace pelorix {

struct IOReportStateResidency {
    std::string name;
    std::uint64_t residency = 0;  // cumulative; callers take differences between snapshots

    friend bool operator==(const IOReportStateResidency&, const IOReportStateResidency&) = default;
};

struct IOReportChannelSnapshot {
    std::string group;
    std::string subgroup;
    std::string name;
    std::vector<IOReportStateResidency> states;  // in the channel's state order
    // One frequency per active (not idle) state, in state order.
    std::optional<std::vector<double>> activeStateFrequenciesMHz;
    std::optional<double> energyJoules;

    friend bool operator==(const IOReportChannelSnapshot&, const IOReportChannelSnapshot&) = default;
};

struct IOReportSnapshot {
    std::vector<IOReportChannelSnapshot> channels;
    std::optional<std::int64_t> capturedAt;  // milliseconds of the continuous clock

    friend bool operator==(const IOReportSnapshot&, const IOReportSnapshot&) = default;
};

struct IOReportChannelSelection {
    std::string group;
    std::string subgroup;  // may be empty

    friend bool operator==(const IOReportChannelSelection&, const IOReportChannelSelection&) = default;
};

enum class IOReportReaderErrorKind {
    unsupportedArchitecture,
    libraryUnavailable,
    symbolUnavailable,
    invalidSelection,
    channelSelectionUnavailable,
    subscriptionUnavailable,
    sampleUnavailable,
    malformedChannel,
    frequencyTableUnavailable,
};

std::string_view describe(IOReportReaderErrorKind kind);

using IOReportReaderError = ReaderError<IOReportReaderErrorKind>;

// A snapshot, or the error that took its place. Samplers read every tick, and on most machines
// some group has no source at all: that answer comes back as a value rather than an exception
// thrown and caught every second.
struct IOReportSnapshotResult {
    std::optional<IOReportSnapshot> snapshot;
    std::optional<IOReportReaderError> error;  // set exactly when snapshot is not

    static IOReportSnapshotResult failed(IOReportReaderError error) { return {std::nullopt, std::move(error)}; }
    // The snapshot, or the error thrown.
    IOReportSnapshot take() &&;
};

// A reader of performance-state residencies and energy. Samplers register while they sample,
// so a reader with a costly subscription keeps it only while someone uses it.
class IOReportSnapshotReading {
public:
    virtual ~IOReportSnapshotReading() = default;
    // Throws IOReportReaderError.
    virtual IOReportSnapshot snapshot() = 0;
    // The same reading with the reader's own errors as a value; other exceptions pass through.
    // Readers that meet errors every tick override it so that nothing is thrown.
    virtual IOReportSnapshotResult trySnapshot();
    virtual void addConsumer() = 0;
    virtual void removeConsumer() = 0;
};

}  // namespace pelorix

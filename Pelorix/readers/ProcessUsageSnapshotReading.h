#pragma once

#include <optional>

#include "platform/Uuid.h"
#include "Pelorix/readers/ProcessUsageSnapshot.h"

namespace pelorix {

// Per-process usage for the Top Processes lists. Callable from any thread; snapshot() answers at
// once from what has been collected and never waits for a scan.
class ProcessUsageSnapshotReading {
public:
    virtual ~ProcessUsageSnapshotReading() = default;

    // The collection in progress, if the implementation tracks one.
    virtual std::optional<platform::Uuid> collectionID() const = 0;
    // A consumer starts wanting snapshots.
    virtual void beginCollection() = 0;
    virtual ProcessUsageReadResult snapshot() = 0;
    // A consumer stops.
    virtual void endCollection() = 0;
    // Forget everything collected so far.
    virtual void reset() = 0;
};

}  // namespace pelorix

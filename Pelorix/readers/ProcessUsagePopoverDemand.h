#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "platform/Clock.h"

namespace pelorix {

// One monitor's open popover as one consumer of the shared process-usage reader. Each opening is
// a collection with its own identifier; snapshots are stamped with it, and snapshots taken before
// the collection began, or read across a close and reopen, are refused as collecting.
//
// Lock order: the demand's lock, then the reader's (begin and end call the reader while holding
// the demand's lock); snapshot() calls the reader without it.
class ProcessUsagePopoverDemand final : public ProcessUsageSnapshotReading {
public:
    ProcessUsagePopoverDemand(std::shared_ptr<ProcessUsageSnapshotReading> reader, const platform::Clock& clock);

    std::optional<platform::Uuid> collectionID() const override;
    void beginCollection() override;
    ProcessUsageReadResult snapshot() override;
    void endCollection() override;
    void reset() override;

private:
    struct Collection {
        platform::Uuid id;
        double beganAt = 0;
    };

    const std::shared_ptr<ProcessUsageSnapshotReading> reader_;
    const platform::Clock& clock_;
    mutable std::mutex lock_;
    std::optional<Collection> collection_;
};

}  // namespace pelorix

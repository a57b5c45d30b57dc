#include "Pelorix/readers/ProcessUsagePopoverDemand.h"

#include <utility>

namespace pelorix {

ProcessUsagePopoverDemand::ProcessUsagePopoverDemand(std::shared_ptr<ProcessUsageSnapshotReading> reader,
                                                     const platform::Clock& clock)
    : reader_(std::move(reader)), clock_(clock) {}

std::optional<platform::Uuid> ProcessUsagePopoverDemand::collectionID() const {
    std::lock_guard guard(lock_);
    if (!collection_) return std::nullopt;
    return collection_->id;
}

void ProcessUsagePopoverDemand::beginCollection() {
    std::lock_guard guard(lock_);
    if (collection_) return;  // a demand counts as at most one consumer
    collection_ = Collection{platform::Uuid::random(), clock_.secondsSinceBoot()};
    reader_->beginCollection();
}

void ProcessUsagePopoverDemand::endCollection() {
    std::lock_guard guard(lock_);
    if (!collection_) return;
    collection_.reset();
    reader_->endCollection();
}

void ProcessUsagePopoverDemand::reset() {
    reader_->reset();
}

ProcessUsageReadResult ProcessUsagePopoverDemand::snapshot() {
    std::optional<Collection> began;
    {
        std::lock_guard guard(lock_);
        began = collection_;
    }
    ProcessUsageReadResult result = reader_->snapshot();
    if (!began) return ProcessUsageSnapshotReadError::collecting;
    {
        std::lock_guard guard(lock_);
        if (!collection_ || collection_->id != began->id) return ProcessUsageSnapshotReadError::collecting;
    }
    auto* snapshot = std::get_if<ProcessUsageSnapshot>(&result);
    if (!snapshot) return result;
    if (began->beganAt > snapshot->capturedAt) return ProcessUsageSnapshotReadError::collecting;
    snapshot->collectionID = began->id;
    return result;
}

}  // namespace pelorix

#include "Pelorix/readers/SharedProcessUsageSnapshotReader.h"

#include <cmath>
#include <utility>

namespace pelorix {

std::shared_ptr<SharedProcessUsageSnapshotReader> SharedProcessUsageSnapshotReader::make(
    Loader loader, const platform::Clock& clock, RefreshSubmitter submitRefresh) {
    return std::shared_ptr<SharedProcessUsageSnapshotReader>(
        new SharedProcessUsageSnapshotReader(std::move(loader), clock, std::move(submitRefresh)));
}

SharedProcessUsageSnapshotReader::SharedProcessUsageSnapshotReader(Loader loader, const platform::Clock& clock,
                                                                   RefreshSubmitter submitRefresh)
    : loader_(std::move(loader)), clock_(clock), submitRefresh_(std::move(submitRefresh)) {}

double SharedProcessUsageSnapshotReader::clockSeconds() const {
    return clock_.secondsSinceBoot();
}

void SharedProcessUsageSnapshotReader::beginCollection() {
    std::lock_guard guard(lock_);
    ++activeConsumerCount_;
}

void SharedProcessUsageSnapshotReader::endCollection() {
    std::lock_guard guard(lock_);
    if (activeConsumerCount_ <= 0) return;
    if (--activeConsumerCount_ == 0) resetLocked();
}

void SharedProcessUsageSnapshotReader::reset() {
    std::lock_guard guard(lock_);
    resetLocked();
}

void SharedProcessUsageSnapshotReader::resetLocked() {
    ++lifecycleGeneration_;  // unsigned: wraps
    refreshGeneration_.reset();
    cachedSnapshot_.reset();
    cachedAt_.reset();
    mostRecentRefreshFailed_ = false;
}

ProcessUsageReadResult SharedProcessUsageSnapshotReader::snapshot() {
    const double now = clockSeconds();
    std::optional<std::uint64_t> request;
    ProcessUsageReadResult decision = ProcessUsageSnapshotReadError::collecting;
    {
        std::lock_guard guard(lock_);
        if (activeConsumerCount_ <= 0) return ProcessUsageSnapshotReadError::collecting;

        std::optional<double> age;
        if (cachedAt_ && std::isfinite(now - *cachedAt_)) age = std::max(0.0, now - *cachedAt_);

        if (!mostRecentRefreshFailed_ && cachedSnapshot_ && age && *age < freshAge) return *cachedSnapshot_;

        if (!refreshGeneration_) {
            refreshGeneration_ = lifecycleGeneration_;
            request = lifecycleGeneration_;
        }
        if (mostRecentRefreshFailed_) {
            decision = ProcessUsageSnapshotReadError::unavailable;
        } else if (cachedSnapshot_ && age && *age <= usableAge) {
            decision = *cachedSnapshot_;
        } else if (!cachedSnapshot_) {
            decision = ProcessUsageSnapshotReadError::collecting;
        } else {
            decision = ProcessUsageSnapshotReadError::unavailable;
        }
    }
    if (request) {
        std::weak_ptr<SharedProcessUsageSnapshotReader> weakSelf = weak_from_this();
        submitRefresh_([weakSelf, generation = *request] {
            if (auto self = weakSelf.lock()) self->refresh(generation);
        });
    }
    return decision;
}

void SharedProcessUsageSnapshotReader::refresh(std::uint64_t generation) {
    {
        std::lock_guard guard(lock_);
        if (activeConsumerCount_ <= 0 || refreshGeneration_ != generation) return;
    }
    ProcessUsageLoadResult result = loader_();
    const double loadedAt = clockSeconds();

    std::lock_guard guard(lock_);
    if (refreshGeneration_ != generation) return;  // reset meanwhile: the result belongs to a past lifecycle
    refreshGeneration_.reset();
    if (auto* loaded = std::get_if<ProcessUsageSnapshot>(&result)) {
        cachedSnapshot_ = std::move(*loaded);
        cachedAt_ = loadedAt;
        mostRecentRefreshFailed_ = false;
    } else {
        cachedSnapshot_.reset();
        cachedAt_.reset();
        mostRecentRefreshFailed_ = true;
    }
}

}  // namespace pelorix

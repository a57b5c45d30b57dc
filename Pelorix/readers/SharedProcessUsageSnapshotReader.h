#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "platform/Clock.h"

namespace pelorix {

// The one process-wide process-usage reader behind every popover demand. Scanning all processes
// is costly, so it scans only while a consumer is registered, one scan at a time on a background
// queue, and answers every read at once from its cache: fresh below 0.9 s, still usable up to 3 s.
// The last consumer leaving, or a reset, drops everything under a new lifecycle generation, so a
// scan that was running then is discarded when it finishes.
class SharedProcessUsageSnapshotReader final : public ProcessUsageSnapshotReading,
                                               public std::enable_shared_from_this<SharedProcessUsageSnapshotReader> {
public:
    // Reads all processes once; runs on the refresh queue, never under the reader's lock.
    using Loader = std::function<ProcessUsageLoadResult()>;
    // Runs a job later, one job at a time, off the caller's thread.
    using RefreshSubmitter = std::function<void(std::function<void()>)>;

    static std::shared_ptr<SharedProcessUsageSnapshotReader> make(Loader loader, const platform::Clock& clock,
                                                                  RefreshSubmitter submitRefresh);

    std::optional<platform::Uuid> collectionID() const override { return std::nullopt; }
    void beginCollection() override;
    ProcessUsageReadResult snapshot() override;
    void endCollection() override;
    void reset() override;

    static constexpr double freshAge = 0.9;
    static constexpr double usableAge = 3.0;

private:
    SharedProcessUsageSnapshotReader(Loader loader, const platform::Clock& clock, RefreshSubmitter submitRefresh);

    double clockSeconds() const;
    void resetLocked();
    void refresh(std::uint64_t generation);

    const Loader loader_;
    const platform::Clock& clock_;
    const RefreshSubmitter submitRefresh_;

    mutable std::mutex lock_;
    std::optional<ProcessUsageSnapshot> cachedSnapshot_;
    std::optional<double> cachedAt_;
    std::int64_t activeConsumerCount_ = 0;
    std::uint64_t lifecycleGeneration_ = 0;
    std::optional<std::uint64_t> refreshGeneration_;
    bool mostRecentRefreshFailed_ = false;
};

}  // namespace pelorix

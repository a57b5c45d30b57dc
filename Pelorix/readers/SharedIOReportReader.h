#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Pelorix/readers/IOReportSnapshot.h"
#include "platform/Clock.h"

namespace pelorix {

// The channel groups of the three process-wide shared readers.
inline const IOReportChannelSelection cpuStatsSelection{"CPU Stats", "CPU Complex Performance States"};
inline const IOReportChannelSelection gpuStatsSelection{"GPU Stats", "GPU Performance States"};
inline const IOReportChannelSelection energyModelSelection{"Energy Model", ""};

// Lets several samplers share one underlying reader per channel group. While at least one
// consumer is registered the underlying reader (and whatever it subscribed to) is kept, and a
// reading younger than 250 ms is handed to every caller; without consumers each call reads
// afresh and keeps nothing. Every operation holds the lock for its whole run, so reads of one
// shared reader are serialised.
class SharedIOReportReader final : public IOReportSnapshotReading {
public:
    using ReaderFactory = std::function<std::unique_ptr<IOReportSnapshotReading>()>;

    static constexpr std::int64_t freshnessMilliseconds = 250;

    explicit SharedIOReportReader(ReaderFactory makeReader,
                                  const platform::Clock& clock = platform::SystemClock::shared());

    IOReportSnapshot snapshot() override;
    IOReportSnapshotResult trySnapshot() override;
    void addConsumer() override;
    void removeConsumer() override;

    // The process-wide readers for processor performance states, graphics performance states
    // and the energy model. They are defined by the platform layer, which knows the Linux
    // reader they create; link pelorix_platform_readers to use them.
    static SharedIOReportReader& cpuStats();
    static SharedIOReportReader& gpuStats();
    static SharedIOReportReader& energyModel();

private:
    std::int64_t now() const;

    std::mutex lock_;
    const platform::Clock& clock_;
    ReaderFactory makeReader_;
    std::unique_ptr<IOReportSnapshotReading> reader_;
    std::int64_t consumers_ = 0;
    std::optional<IOReportSnapshot> cached_;
};

}  // namespace pelorix

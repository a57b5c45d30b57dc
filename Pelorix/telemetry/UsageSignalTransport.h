#pragma once

#include "Pelorix/telemetry/MixpanelTrackUsageSignal.h"
#include "platform/Clock.h"
#include "platform/Task.h"

namespace pelorix {

// Sends one request off the main thread and continues the awaiting task with the answer. Any
// failure to get an answer (no connection, time-out, cancellation) is thrown.
class UsageSignalTransporting {
public:
    virtual ~UsageSignalTransporting() = default;
    virtual platform::Task<UsageSignalHttpResponse> send(UsageSignalHttpRequest request) = 0;
};

// The waits between retries; a cancelled wait ends early by throwing.
class UsageSignalRetryClock {
public:
    virtual ~UsageSignalRetryClock() = default;
    virtual platform::Task<void> sleep(platform::ContinuousDuration duration) = 0;
};

// Sleeps on the main queue's continuous clock (which keeps counting while the machine sleeps),
// without tolerance; tests run the same clock virtually.
class SystemUsageSignalRetryClock final : public UsageSignalRetryClock {
public:
    platform::Task<void> sleep(platform::ContinuousDuration duration) override;
};

// A jitter factor uniform in [0.75, 1.25] with 53 bits of resolution.
double defaultRetryJitter();

}  // namespace pelorix

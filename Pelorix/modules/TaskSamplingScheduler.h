#pragma once

#include "Pelorix/modules/SamplingScheduling.h"
#include "platform/Sleep.h"

namespace pelorix {

// Waits on the running task's queue clock, the continuous clock in the program; the tolerance
// is not used (the wait never ends early).
class TaskSamplingScheduler final : public SamplingScheduling {
public:
    platform::Task<void> sleep(platform::ContinuousDuration duration,
                               std::optional<platform::ContinuousDuration>) override {
        co_await platform::sleepFor(duration);
    }
};

}  // namespace pelorix

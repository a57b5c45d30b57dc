#pragma once

#include <optional>

#include "platform/Clock.h"
#include "platform/Task.h"

namespace pelorix {

// The wait between periodic sampling steps: until the continuous clock has advanced by the
// duration, within the tolerance. Throws platform::TaskCancelled when the waiting task is cancelled.
class SamplingScheduling {
public:
    virtual ~SamplingScheduling() = default;
    virtual platform::Task<void> sleep(platform::ContinuousDuration duration,
                                       std::optional<platform::ContinuousDuration> tolerance) = 0;
};

}  // namespace pelorix

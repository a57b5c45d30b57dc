#pragma once

#include <functional>

#include "platform/Task.h"

namespace pelorix {

// What quitting needs of the fan-control engine: its termination preparation, which hands every
// fan back to automatic control before the process ends. The engine lives in the sensors module,
// which the application shell does not see; the shell passes its preparation in.
class SensorsTermination {
public:
    // How the fans are released; none while there is no fan control to release.
    using ReleaseAllFans = std::function<platform::Task<void>()>;

    explicit SensorsTermination(ReleaseAllFans releaseAllFans = {}) : releaseAllFans_(std::move(releaseAllFans)) {}

    // The first call marks the model terminating and waits for the release; later calls return
    // at once. Reports no error.
    platform::Task<void> prepareForTermination();

    bool isTerminating() const { return isTerminating_; }

private:
    ReleaseAllFans releaseAllFans_;
    bool isTerminating_ = false;
};

}  // namespace pelorix

#pragma once

#include <cstdint>

#include "Pelorix/readers/NetworkProcessBandwidth.h"
#include "Pelorix/readers/TopProcess.h"

namespace pelorix {

// Ranks one bandwidth sample for the network popover, leaving out the application's own process
// (its traffic is the monitor's own, not the user's).
struct NetworkTopProcessesModel {
    std::int32_t excludedProcessIdentifier = 0;

    TopProcessesState topProcesses(const NetworkProcessBandwidthSnapshot& snapshot) const;
};

}  // namespace pelorix

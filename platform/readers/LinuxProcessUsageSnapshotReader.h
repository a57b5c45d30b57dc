#pragma once

#include <memory>

#include "Pelorix/readers/SharedProcessUsageSnapshotReader.h"

namespace pelorix::platform {

// The process-wide process-usage reader of the program: the shared cache over a /proc scan that
// runs on its own low-priority thread ("process-usage"). Every monitor's popover demand reads
// through it.
struct LinuxProcessUsageSnapshotReader {
    static std::shared_ptr<SharedProcessUsageSnapshotReader> shared();
};

}  // namespace pelorix::platform

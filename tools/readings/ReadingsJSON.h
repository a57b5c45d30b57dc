#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "Pelorix/readers/CPUSnapshot.h"
#include "Pelorix/readers/DiskSnapshot.h"
#include "Pelorix/readers/IOReportSnapshot.h"
#include "Pelorix/readers/MemorySnapshot.h"
#include "Pelorix/readers/NetworkInterfaceSnapshot.h"

namespace pelorix::tools {

// Every reading as JSON, with the field names of the snapshot values.
nlohmann::ordered_json toJSON(const CPUSnapshot& snapshot);
nlohmann::ordered_json toJSON(const MemorySnapshot& snapshot);
nlohmann::ordered_json toJSON(const DiskSnapshot& snapshot);
nlohmann::ordered_json toJSON(const std::vector<NetworkInterfaceSnapshot>& interfaces);
nlohmann::ordered_json toJSON(const IOReportSnapshot& snapshot);

// The processes section, from the process-usage reader; kept in its own file.
nlohmann::ordered_json processesSection();

}  // namespace pelorix::tools

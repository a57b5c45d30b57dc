// The processes section of pelorix-readings belongs to the process-usage reader; until it
// fills this in, the section says so.
#include "tools/readings/ReadingsJSON.h"

namespace pelorix::tools {

nlohmann::ordered_json processesSection() { return {{"error", "not read by this build"}}; }

}  // namespace pelorix::tools

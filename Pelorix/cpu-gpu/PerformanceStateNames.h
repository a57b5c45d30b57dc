#pragma once

#include <string_view>

namespace pelorix {

// Whether a performance state is one of the idle states ("IDLE", "DOWN", "OFF"), compared
// upper-cased after trimming white space and line breaks, as both the processor and the graphics
// residencies name them.
bool isIdlePerformanceStateName(std::string_view name);

}  // namespace pelorix

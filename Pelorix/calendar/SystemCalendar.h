#pragma once

#include <memory>

#include "Pelorix/calendar/CalendarAutomation.h"

namespace pelorix {

// The desktop's calendar program driven through its command line, on the user's local days.
std::shared_ptr<CalendarAutomating> makeSystemCalendarAutomation();

}  // namespace pelorix

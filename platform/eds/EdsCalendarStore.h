#pragma once

#include <memory>

#include "Pelorix/calendar/CalendarStore.h"

namespace pelorix::platform {

// The calendar store of the desktop session: calendar sources from the source registry, events
// from one client per calendar with recurrences expanded, change signals from client views and
// the registry. Works on the GLib main context, which is the program's main loop. Without a
// session bus or registry the store is unreachable; nothing here aborts on missing data.
// This is built into the module libpelorix-eds.so; the program reaches it through
// EdsCalendarStoreModule.h.
std::shared_ptr<CalendarStore> makeEdsCalendarStore();

}  // namespace pelorix::platform

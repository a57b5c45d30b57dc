#pragma once

#include "Pelorix/calendar/LazyCalendarStore.h"

namespace pelorix::platform {

// The module that holds the desktop's calendar store, and its one entry.
inline constexpr const char* edsModuleName = "pelorix-eds";
inline constexpr const char* edsModuleEntry = "pelorix_eds_make_store";
using EdsModuleEntry = void(std::shared_ptr<CalendarStore>*);

// Loads the module (on a worker) and answers how to make its store (on the main thread), or
// the loader's error.
LazyCalendarStore::Loader edsCalendarStoreLoader();

}  // namespace pelorix::platform

#pragma once

namespace pelorix {

// Makes the C library's local time and the calendar library's default zone follow the system's
// zone again; both keep the zone they read first until told.
void followSystemTimeZone();

}  // namespace pelorix

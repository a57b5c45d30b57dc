#pragma once

#include "Pelorix/calendar/EventRevealValues.h"
#include "platform/Task.h"

namespace pelorix {

// Shows a day or an event in the calendar application. Main thread only.
class EventRevealing {
public:
    virtual ~EventRevealing() = default;

    // Brings the calendar application forward on the day of `at`; failures are absorbed.
    virtual platform::Task<void> openCalendar(CalendarInstant at) = 0;
    // Decides what to show for the request without showing anything yet.
    virtual PreparedEventReveal prepareReveal(const EventRevealRequest& request) = 0;

    // Prepares the reveal and runs it at once.
    platform::Task<EventRevealOutcome> reveal(EventRevealRequest request);
};

}  // namespace pelorix

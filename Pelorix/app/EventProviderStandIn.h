#pragma once

#include "Pelorix/calendar/EventProvider.h"
#include "Pelorix/calendar/EventRevealing.h"
#include "Pelorix/calendar/UnavailableEventProvider.h"

namespace pelorix {

// Reveals nothing until the calendar application can be launched: every reveal fails as
// unavailable and opening the calendar does nothing.
class SystemCalendarEventRevealer final : public EventRevealing {
public:
    platform::Task<void> openCalendar(CalendarInstant) override { co_return; }
    PreparedEventReveal prepareReveal(const EventRevealRequest&) override {
        return PreparedEventReveal{[]() -> platform::Task<EventRevealOutcome> {
            throw EventRevealFailure{EventRevealError::calendarUnavailable};
            co_return EventRevealOutcome::dateRevealed;
        }};
    }
};

}  // namespace pelorix

#pragma once

#include <functional>
#include <string>
#include <variant>

#include "Pelorix/calendar/Event.h"
#include "platform/Task.h"

namespace pelorix {

// Asks to show the event with this id, which was listed on the agenda of agendaDay.
struct EventRevealRequest {
    std::string eventID;
    CalendarInstant agendaDay;

    friend bool operator==(const EventRevealRequest&, const EventRevealRequest&) = default;
};

// How the calendar application knows an event: its external identifier and its calendar.
struct CalendarEventReference {
    std::string uid;
    std::string connectedCalendarIdentifier;

    friend bool operator==(const CalendarEventReference&, const CalendarEventReference&) = default;
};

// What a reveal shows.
struct CalendarRevealTarget {
    // Show the event; when the calendar application cannot find it, show fallbackAgendaDay.
    struct EventItself {
        CalendarEventReference reference;
        CalendarInstant fallbackAgendaDay;
        friend bool operator==(const EventItself&, const EventItself&) = default;
    };
    // Show agendaDay first, then the event.
    struct EventOnAgendaDay {
        CalendarEventReference reference;
        CalendarInstant agendaDay;
        friend bool operator==(const EventOnAgendaDay&, const EventOnAgendaDay&) = default;
    };
    // Show only that day.
    struct AgendaDay {
        CalendarInstant day;
        friend bool operator==(const AgendaDay&, const AgendaDay&) = default;
    };

    std::variant<EventItself, EventOnAgendaDay, AgendaDay> value;

    static CalendarRevealTarget event(CalendarEventReference reference, CalendarInstant fallbackAgendaDay) {
        return {EventItself{std::move(reference), fallbackAgendaDay}};
    }
    static CalendarRevealTarget eventOnAgendaDay(CalendarEventReference reference, CalendarInstant agendaDay) {
        return {EventOnAgendaDay{std::move(reference), agendaDay}};
    }
    static CalendarRevealTarget agendaDay(CalendarInstant day) { return {AgendaDay{day}}; }

    friend bool operator==(const CalendarRevealTarget&, const CalendarRevealTarget&) = default;
};

// Whether the calendar application showed the event itself or only a day.
enum class EventRevealOutcome { eventRevealed, dateRevealed };

// Why a reveal failed.
enum class EventRevealError { automationDenied, automationRestricted, calendarUnavailable, timedOut, commandFailed };

// Thrown by a reveal operation; carries the one case the failure maps to.
struct EventRevealFailure {
    EventRevealError error;
};

// A reveal decided but not yet performed: running operation shows it (on the main thread) and
// gives the outcome, or throws EventRevealFailure.
struct PreparedEventReveal {
    std::function<platform::Task<EventRevealOutcome>()> operation;
};

}  // namespace pelorix

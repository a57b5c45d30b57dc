#include "Pelorix/date/AgendaRowPresentation.h"

#include "Pelorix/calendar/MeetingLink.h"

namespace pelorix {

namespace {
constexpr const char* showInCalendar = "Show in Calendar";
}

EventRowPresentation EventRowPresentation::forEvent(const CalendarViewModel::DayAgendaEvent& event, double cornerRadius) {
    return {event.title + ", " + event.timeText, showInCalendar, showInCalendar, cornerRadius};
}

std::optional<JoinMeetingPresentation> JoinMeetingPresentation::forEvent(const CalendarViewModel::DayAgendaEvent& event) {
    if (!event.meetingLink) return std::nullopt;
    const std::string service(displayName(event.meetingLink->provider));
    return JoinMeetingPresentation{"Join", "Join " + service + " meeting for " + event.title,
                                   "Opens the meeting using the system", "Join " + service + " meeting"};
}

bool isRowActivationKey(const AgendaKeyPress& key) {
    if (key.control || key.option || key.command) return false;
    return key.characters == " " || key.characters == "\r" || key.characters == "\n";
}

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Pelorix/date/CalendarViewModel.h"

namespace pelorix {

// The spoken and tool-tip texts of one agenda row and the radius of its rounded shape.
struct EventRowPresentation {
    std::string accessibilityLabel;
    std::string accessibilityHint;
    std::string helpText;
    double cornerRadius = 0;

    static constexpr double timedRowCornerRadius = 6;
    static constexpr double allDayRowCornerRadius = 14;

    // "Stand-up, 9:00 AM-9:15 AM", revealing the event in the calendar.
    static EventRowPresentation forEvent(const CalendarViewModel::DayAgendaEvent& event, double cornerRadius);
    friend bool operator==(const EventRowPresentation&, const EventRowPresentation&) = default;
};

// The texts of a row's "Join" button; none for an event without a meeting link.
struct JoinMeetingPresentation {
    std::string title;
    std::string accessibilityLabel;
    std::string accessibilityHint;
    std::string helpText;

    static std::optional<JoinMeetingPresentation> forEvent(const CalendarViewModel::DayAgendaEvent& event);
    friend bool operator==(const JoinMeetingPresentation&, const JoinMeetingPresentation&) = default;
};

// Space and return activate a focused row or join button; shift does not matter, while control,
// option or command leave the key to others.
struct AgendaKeyPress {
    bool control = false;
    bool option = false;
    bool command = false;
    std::string_view characters;  // ignoring modifiers
};
bool isRowActivationKey(const AgendaKeyPress& key);

}  // namespace pelorix

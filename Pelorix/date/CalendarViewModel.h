#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"
#include "Pelorix/date/CalendarArithmetic.h"
#include "Pelorix/vocabulary/TomorrowEventDisplayMode.h"
#include "Pelorix/world-clocks/CalendarSettings.h"

namespace pelorix {

// How a change of the calendar day, the clock or the zone moved the selection.
enum class CalendarDayRollover { unchanged, followedToday, preservedSelection };

// The value model of the menu-bar date and the calendar popover: today, the displayed month,
// the selected day and the events of the last applied snapshot, and everything the popover
// derives from them. A plain value: copied, compared field by field, no input or output;
// settings come in as arguments. Main thread only.
class CalendarViewModel {
public:
    enum class EventAvailability { available, accessDenied, noConnectedCalendars };

    struct MiniCalendarDay {
        CalendarInstant date;  // start of the day; the cell's identity
        int dayNumber = 0;
        // A date the zone skipped whole (Apia went from 29 to 31 December 2011): an empty cell in
        // that weekday's column, so later days keep their columns. Its `date` is the next day's.
        bool isMissing = false;
        bool isInDisplayedMonth = false;
        bool isToday = false;
        bool isSelected = false;
        std::vector<EventColor> eventDotColors;  // at most three

        bool hasEvents() const { return !eventDotColors.empty(); }
        friend bool operator==(const MiniCalendarDay&, const MiniCalendarDay&) = default;
    };

    struct MiniCalendar {
        std::string monthTitle;
        std::vector<std::string> weekdayLabels;
        // The same days' shortest names, for a header too narrow for weekdayLabels.
        std::vector<std::string> compactWeekdayLabels;
        std::vector<std::vector<MiniCalendarDay>> weeks;  // seven days each

        std::vector<MiniCalendarDay> allDays() const;
        friend bool operator==(const MiniCalendar&, const MiniCalendar&) = default;
    };

    struct MenuBarDateParts {
        std::string badgeDayNumber;    // "7"
        std::string weekdayMonthText;  // "Tue Jan"
        friend bool operator==(const MenuBarDateParts&, const MenuBarDateParts&) = default;
    };

    struct DayAgendaEvent {
        std::string id;
        std::string title;
        std::string timeText;  // "All Day" or "9:00 AM-10:30 AM"
        EventColor connectedCalendarColor;
        CalendarInstant agendaDay;  // start of the day whose agenda shows the row
        std::optional<MeetingLink> meetingLink;
        friend bool operator==(const DayAgendaEvent&, const DayAgendaEvent&) = default;
    };

    struct DayAgendaGuidance {
        std::string title;
        std::string message;
        std::string actionTitle;
        SystemSettingsDestination systemSettingsDestination = SystemSettingsDestination::calendarPrivacy;
        friend bool operator==(const DayAgendaGuidance&, const DayAgendaGuidance&) = default;
    };

    struct DayAgenda {
        std::vector<DayAgendaEvent> allDayEvents;
        std::vector<DayAgendaEvent> timedEvents;
        std::optional<std::string> emptyMessage;
        std::optional<DayAgendaGuidance> guidance;
        friend bool operator==(const DayAgenda&, const DayAgenda&) = default;
    };

    struct TomorrowPreview {
        CalendarInstant agendaDay;
        std::string title;
        std::string accessibilityLabel;
        std::vector<DayAgendaEvent> allDayEvents;
        std::vector<DayAgendaEvent> timedEvents;
        int totalEventCount = 0;
        std::optional<std::string> truncationText;  // "2 of 5"
        friend bool operator==(const TomorrowPreview&, const TomorrowPreview&) = default;
    };

    struct AgendaPresentation {
        DayAgenda dayAgenda;
        std::optional<TomorrowPreview> tomorrowPreview;
        friend bool operator==(const AgendaPresentation&, const AgendaPresentation&) = default;
    };

    // One event refresh: what to fetch and the state it was computed from. A result applies only
    // while a request rebuilt from the current state still equals it.
    struct EventRefreshRequest {
        std::vector<DateInterval> intervals;  // sorted, positive, neither overlapping nor touching
        CalendarInstant currentDay;
        CalendarInstant selectedDay;
        CalendarInstant displayedMonth;
        bool showsTomorrowPreview = false;
        TomorrowEventDisplayMode tomorrowEventDisplayMode = TomorrowEventDisplayMode::firstTwo;
        std::set<std::string> hiddenCalendarIDs;
        friend bool operator==(const EventRefreshRequest&, const EventRefreshRequest&) = default;
    };

    CalendarViewModel(CalendarInstant now, CalendarSettings calendar, LocaleSettings locale,
                      std::set<std::string> hiddenCalendarIDs);

    // Navigation. Each reports whether anything moved; callers record usage and refresh only then.
    void reset(CalendarInstant now);
    bool shiftDisplayedMonth(int months);
    bool goToToday(std::optional<CalendarInstant> now = std::nullopt);
    bool select(CalendarInstant day);
    // The calendar day, the clock or the zone changed; a new calendar replaces the current one.
    CalendarDayRollover applyDayChange(CalendarInstant now, std::optional<CalendarSettings> calendar = std::nullopt);

    MiniCalendar miniCalendar() const;
    MenuBarDateParts menuBarDateParts(CalendarInstant date) const;
    std::vector<Event> visibleEvents() const;
    // The visible events overlapping the day, all-day first, each group by start then title.
    std::vector<Event> events(CalendarInstant day) const;

    DayAgenda makeDayAgenda() const;
    AgendaPresentation agendaPresentation(bool showsTomorrowPreview, TomorrowEventDisplayMode mode) const;
    std::string eventTimeText(const Event& event) const;
    std::string tomorrowTitle(CalendarInstant tomorrow) const;
    std::string tomorrowAccessibilityLabel(CalendarInstant tomorrow, const std::optional<std::string>& truncationText) const;

    EventRefreshRequest eventRefreshRequest(bool showsTomorrowPreview, TomorrowEventDisplayMode mode) const;
    std::optional<DateInterval> displayedGridInterval() const;
    std::optional<DateInterval> dayInterval(CalendarInstant date) const;
    static std::vector<DateInterval> mergedIntervals(std::vector<DateInterval> intervals);
    void applyEvents(std::vector<Event> events, const std::vector<ConnectedCalendar>& connectedCalendars);
    void markCalendarAccessDenied();

    const CalendarSettings& calendar() const { return calendar_; }
    const LocaleSettings& locale() const { return locale_; }
    const std::vector<Event>& storedEvents() const { return events_; }
    EventAvailability eventAvailability() const { return eventAvailability_; }
    const DayComponents& currentDayComponents() const { return currentDayComponents_; }
    const DayComponents& displayedMonthComponents() const { return displayedMonthComponents_; }
    const DayComponents& selectedDayComponents() const { return selectedDayComponents_; }
    bool selectedDayFollowsToday() const { return selectedDayFollowsToday_; }
    CalendarInstant currentInstant() const { return currentInstant_; }
    CalendarInstant displayedMonth() const { return displayedMonth_; }
    CalendarInstant selectedDay() const { return selectedDay_; }

    // Assigned directly by the popover from the preferences.
    std::set<std::string> hiddenCalendarIDs;

    friend bool operator==(const CalendarViewModel&, const CalendarViewModel&) = default;

private:
    DayAgendaEvent agendaEvent(const Event& event, CalendarInstant day) const;
    std::vector<EventColor> dotColors(CalendarInstant day) const;

    CalendarSettings calendar_;
    LocaleSettings locale_;
    std::vector<Event> events_;
    EventAvailability eventAvailability_ = EventAvailability::available;
    DayComponents currentDayComponents_;
    DayComponents displayedMonthComponents_;
    DayComponents selectedDayComponents_;
    bool selectedDayFollowsToday_ = true;
    CalendarInstant currentInstant_;
    CalendarInstant displayedMonth_;
    CalendarInstant selectedDay_;
};

}  // namespace pelorix

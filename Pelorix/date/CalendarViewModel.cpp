/*
 * Turns an instant, calendar and locale settings and a list of events into a month grid, a day
 * agenda, a tomorrow preview and the date ranges to fetch. The navigation methods move a small
 * shared state: the current instant, the displayed month, the selected day, their day components
 * and whether the selection follows today. The const methods derive their results from that state
 * afresh on each call. Dots, agenda and preview all draw on events(), so they filter and order
 * events alike. applyEvents() replaces the stored events and markCalendarAccessDenied() clears
 * them.
 */
#include "Pelorix/date/CalendarViewModel.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Pelorix/date/CalendarFormatting.h"

namespace pelorix {

namespace {

// A month grid never needs more than six weeks; the cap keeps a broken calendar from looping.
constexpr int maximumGridDays = 7 * 7;
constexpr std::size_t maximumDotColors = 3;

// A strict ordering for the sort in events(): when just one of the two is all-day, a.isAllDay is
// true exactly when a is that one. Events equal in all three keys compare as equivalent.
bool agendaOrder(const Event& a, const Event& b) {
    if (a.isAllDay != b.isAllDay) return a.isAllDay;
    if (a.startDate != b.startDate) return a.startDate < b.startDate;
    // Plain code-point order, so the order is the same in every locale.
    return std::string_view(a.title) < std::string_view(b.title);
}

// The empty cell of a date the zone skipped, before the day that followed it.
CalendarViewModel::MiniCalendarDay missingDay(CalendarInstant next) {
    // The cell borrows the date of the day after the gap, so two cells can carry the same date and
    // isMissing tells them apart.
    CalendarViewModel::MiniCalendarDay cell;
    cell.date = next;
    cell.isMissing = true;
    return cell;
}

std::string countText(std::size_t shown, std::size_t total) {
    return std::to_string(shown) + " of " + std::to_string(total);
}

}  // namespace

// Flattens the weeks in order, missing cells included, so the index divided by seven still gives
// the row.
std::vector<CalendarViewModel::MiniCalendarDay> CalendarViewModel::MiniCalendar::allDays() const {
    std::vector<MiniCalendarDay> days;
    for (const auto& week : weeks) days.insert(days.end(), week.begin(), week.end());
    return days;
}

// The instants start as plain copies of now; reset() then aligns them to day and month starts,
// which needs calendar_ to be in place.
CalendarViewModel::CalendarViewModel(CalendarInstant now, CalendarSettings calendar, LocaleSettings locale,
                                     std::set<std::string> hiddenCalendarIDs)
    : hiddenCalendarIDs(std::move(hiddenCalendarIDs)),
      calendar_(std::move(calendar)),
      locale_(std::move(locale)),
      currentInstant_(now),
      displayedMonth_(now),
      selectedDay_(now) {
    reset(now);
}

// Puts month and selection back on today and lets the selection follow it again. Stored events,
// their availability and the hidden calendars stay as they are. Where the calendar can't place
// now, the raw instant and empty components stand in.
void CalendarViewModel::reset(CalendarInstant now) {
    CalendarArithmetic arithmetic(calendar_);
    currentInstant_ = now;
    currentDayComponents_ = arithmetic.components(now).value_or(DayComponents{});
    selectedDayFollowsToday_ = true;
    displayedMonth_ = arithmetic.startOfMonth(now).value_or(now);
    selectedDay_ = arithmetic.startOfDay(now).value_or(now);
    displayedMonthComponents_ = arithmetic.components(displayedMonth_).value_or(DayComponents{});
    selectedDayComponents_ = currentDayComponents_;
}

// Moves the grid only; the selected day stays, even when it falls outside the new month.
bool CalendarViewModel::shiftDisplayedMonth(int months) {
    CalendarArithmetic arithmetic(calendar_);
    const auto shifted = arithmetic.addingMonths(displayedMonth_, months);
    if (!shifted) return false;
    const auto start = arithmetic.startOfMonth(*shifted);
    // Nothing has been written up to here, so a shift that can't be computed or ends in the same
    // month, such as a shift by 0, returns false with the state untouched.
    if (!start || arithmetic.isSameMonth(*start, displayedMonth_)) return false;
    displayedMonth_ = *start;
    displayedMonthComponents_ = arithmetic.components(displayedMonth_).value_or(DayComponents{});
    return true;
}

// Without an argument this returns to the day of the stored instant. A given instant is stored
// even when the result is false, since the clock may have moved on within the same day.
bool CalendarViewModel::goToToday(std::optional<CalendarInstant> now) {
    if (now) currentInstant_ = *now;
    CalendarArithmetic arithmetic(calendar_);
    const auto today = arithmetic.startOfDay(currentInstant_).value_or(currentInstant_);
    const auto thisMonth = arithmetic.startOfMonth(currentInstant_).value_or(currentInstant_);
    // Has to be worked out before the assignments below, which overwrite the old selection and
    // month it compares.
    const bool changed = !(arithmetic.isSameDay(selectedDay_, today) && arithmetic.isSameMonth(displayedMonth_, thisMonth));
    currentDayComponents_ = arithmetic.components(currentInstant_).value_or(DayComponents{});
    selectedDayFollowsToday_ = true;
    displayedMonth_ = thisMonth;
    selectedDay_ = today;
    displayedMonthComponents_ = arithmetic.components(displayedMonth_).value_or(DayComponents{});
    selectedDayComponents_ = currentDayComponents_;
    return changed;
}

bool CalendarViewModel::select(CalendarInstant day) {
    CalendarArithmetic arithmetic(calendar_);
    const auto start = arithmetic.startOfDay(day).value_or(day);
    const bool changed = !arithmetic.isSameDay(selectedDay_, start);
    selectedDay_ = start;
    selectedDayComponents_ = arithmetic.components(start).value_or(DayComponents{});
    // Picking today by hand turns following back on, so the next day change carries the selection
    // along; picking another day pins it.
    selectedDayFollowsToday_ = selectedDayComponents_ == currentDayComponents_;
    return changed;
}

// Works from day components rather than instants, because a new zone gives the same calendar day a
// different start. The components were stored under the old calendar, and are looked up in the new
// one before today is worked out.
CalendarDayRollover CalendarViewModel::applyDayChange(CalendarInstant now, std::optional<CalendarSettings> calendar) {
    if (calendar) calendar_ = std::move(*calendar);
    CalendarArithmetic arithmetic(calendar_);
    // The same calendar day and month as before, found again in a possibly new zone or calendar.
    if (const auto selected = arithmetic.startOfDay(selectedDayComponents_)) selectedDay_ = *selected;
    if (const auto month = arithmetic.startOfDay(displayedMonthComponents_)) displayedMonth_ = *month;

    const auto today = arithmetic.startOfDay(now).value_or(now);
    const auto components = arithmetic.components(now).value_or(DayComponents{});
    // Compares year, month and day as read in each calendar, so a clock or zone change that leaves
    // the date alone counts as no rollover.
    const bool sameDay = currentDayComponents_ == components;
    currentInstant_ = now;
    currentDayComponents_ = components;

    if (sameDay) {
        // The displayed month is left alone here: the user may be browsing another month, and
        // today has not changed.
        if (selectedDayFollowsToday_) {
            selectedDay_ = today;
            selectedDayComponents_ = components;
        }
        return CalendarDayRollover::unchanged;
    }
    // A pinned selection keeps its date and month; only the current instant and its components
    // have moved.
    if (!selectedDayFollowsToday_) return CalendarDayRollover::preservedSelection;
    selectedDay_ = today;
    selectedDayComponents_ = components;
    // A real rollover also brings the grid to today's month, even if another month was on display.
    displayedMonth_ = arithmetic.startOfMonth(today).value_or(displayedMonth_);
    displayedMonthComponents_ = arithmetic.components(displayedMonth_).value_or(DayComponents{});
    return CalendarDayRollover::followedToday;
}

// Lays out whole weeks by walking the grid one day start at a time. If the grid or the month can't
// be computed, the result still has its title and weekday labels, but no weeks.
CalendarViewModel::MiniCalendar CalendarViewModel::miniCalendar() const {
    CalendarArithmetic arithmetic(calendar_);
    CalendarFormatting formatting(calendar_, locale_);
    MiniCalendar result;
    result.monthTitle = formatting.withTemplate(displayedMonth_, "LLLL yyyy");

    // Weekdays count from 1 and label indexes from 0: a first weekday of 2 rotates the labels by
    // 1, so the second label leads. The clamp keeps the rotation inside the seven labels.
    const int first = std::clamp(arithmetic.firstWeekday() - 1, 0, 6);
    auto fromFirstWeekday = [first](std::vector<std::string> labels) {
        if (labels.size() == 7) std::rotate(labels.begin(), labels.begin() + first, labels.end());
        return labels;
    };
    result.weekdayLabels = fromFirstWeekday(formatting.shortWeekdaySymbols());
    result.compactWeekdayLabels = fromFirstWeekday(formatting.compactWeekdaySymbols());

    const auto grid = displayedGridInterval();
    const auto month = arithmetic.components(displayedMonth_);
    if (!grid || !month) return result;
    std::vector<MiniCalendarDay> week;
    CalendarInstant day = grid->start;
    for (int count = 0; day < grid->end && count < maximumGridDays; ++count) {
        // Each day sits in its weekday's column; a date the zone skipped leaves its cell empty.
        const auto weekday = arithmetic.weekday(day);
        // Adding 7 keeps the remainder from going negative: with first weekday 2, weekday 1 gives
        // (1 - 2 + 7) % 7 = 6, the last column.
        const auto column = std::size_t(((weekday ? *weekday : 1) - arithmetic.firstWeekday() + 7) % 7);
        // Normally the week already has as many cells as the column number and nothing is added.
        // With five cells filled and the next day in column 6, one missing cell goes in at index
        // 5. A full week is moved out at once, so filling can run on into the next row.
        while (week.size() != column) {
            week.push_back(missingDay(day));
            if (week.size() == 7) result.weeks.push_back(std::exchange(week, {}));
        }
        MiniCalendarDay cell;
        cell.date = day;
        const auto components = arithmetic.components(day).value_or(DayComponents{});
        cell.dayNumber = components.day;
        // The era counts too, since in some calendars year numbers start over with a new era.
        cell.isInDisplayedMonth =
            components.era == month->era && components.year == month->year && components.month == month->month;
        cell.isToday = arithmetic.isSameDay(day, currentInstant_);
        cell.isSelected = arithmetic.isSameDay(day, selectedDay_);
        // Days of the neighbouring months get no dots, although their events may be stored.
        if (cell.isInDisplayedMonth) cell.eventDotColors = dotColors(day);
        week.push_back(std::move(cell));
        if (week.size() == 7) result.weeks.push_back(std::exchange(week, {}));
        const auto next = arithmetic.addingDays(day, 1);
        const auto nextStart = next ? arithmetic.startOfDay(*next) : std::nullopt;
        // The next day has to start later than this one; otherwise the loop would lay out the same
        // day again until the cap.
        if (!nextStart || *nextStart <= day) break;
        day = *nextStart;
    }
    // A skipped date at the grid's end leaves its week's last cells empty.
    if (!week.empty()) {
        while (week.size() < 7) week.push_back(missingDay(day));
        result.weeks.push_back(std::move(week));
    }
    return result;
}

// Colours come in agenda order, so all-day events claim dots first. Calendars sharing a colour
// share one dot: red, red, blue gives two.
std::vector<EventColor> CalendarViewModel::dotColors(CalendarInstant day) const {
    std::vector<EventColor> colors;
    for (const auto& event : events(day)) {
        const auto& color = event.connectedCalendar.color;
        if (std::find(colors.begin(), colors.end(), color) == colors.end()) colors.push_back(color);
        if (colors.size() == maximumDotColors) break;
    }
    return colors;
}

CalendarViewModel::MenuBarDateParts CalendarViewModel::menuBarDateParts(CalendarInstant date) const {
    CalendarArithmetic arithmetic(calendar_);
    const auto components = arithmetic.components(date);
    // If the date can't be split into components, the badge text is empty while the weekday and
    // month text is still formatted.
    return {components ? std::to_string(components->day) : std::string(),
            CalendarFormatting(calendar_, locale_).withPattern(date, "EEE MMM")};
}

// Keeps the stored order and covers the whole stored range, unlike events(), which narrows to one
// day and sorts.
std::vector<Event> CalendarViewModel::visibleEvents() const {
    std::vector<Event> visible;
    for (const auto& event : events_) {
        if (!hiddenCalendarIDs.contains(event.connectedCalendar.id)) visible.push_back(event);
    }
    return visible;
}

// Tests for overlap rather than for the start date, so an event running over several days shows up
// on each of them. Hidden calendars are filtered on reading, while storedEvents() still returns
// their events. The stable sort keeps ties in stored order.
std::vector<Event> CalendarViewModel::events(CalendarInstant day) const {
    const auto interval = dayInterval(day);
    if (!interval) return {};
    std::vector<Event> result;
    for (const auto& event : events_) {
        if (hiddenCalendarIDs.contains(event.connectedCalendar.id)) continue;
        if (overlaps(event.startDate, event.endDate, *interval)) result.push_back(event);
    }
    std::stable_sort(result.begin(), result.end(), agendaOrder);
    return result;
}

// An event spanning today and tomorrow gives two rows with the same id; agendaDay tells them
// apart.
CalendarViewModel::DayAgendaEvent CalendarViewModel::agendaEvent(const Event& event, CalendarInstant day) const {
    return {event.id,
            event.title,
            event.isAllDay ? std::string("All Day") : eventTimeText(event),
            event.connectedCalendar.color,
            CalendarArithmetic(calendar_).startOfDay(day).value_or(day),
            event.meetingLink};
}

// Yields either guidance, rows or an empty message. Guidance returns early, so an agenda without
// access never claims that the day has no events.
CalendarViewModel::DayAgenda CalendarViewModel::makeDayAgenda() const {
    DayAgenda agenda;
    switch (eventAvailability_) {
    case EventAvailability::accessDenied:
        agenda.guidance = DayAgendaGuidance{"Calendar access needed",
                                            "Pelorix needs calendar access to show your events in the Calendar Popover.",
                                            "Open Calendar Privacy Settings", SystemSettingsDestination::calendarPrivacy};
        return agenda;
    case EventAvailability::noConnectedCalendars:
        agenda.guidance = DayAgendaGuidance{"Connect a calendar account",
                                            "Add Google, iCloud, Exchange, or another calendar account in System Settings.",
                                            "Open Internet Accounts", SystemSettingsDestination::internetAccounts};
        return agenda;
    case EventAvailability::available:
        break;
    }
    for (const auto& event : events(selectedDay_)) {
        (event.isAllDay ? agenda.allDayEvents : agenda.timedEvents).push_back(agendaEvent(event, selectedDay_));
    }
    if (agenda.allDayEvents.empty() && agenda.timedEvents.empty()) agenda.emptyMessage = "No events for this day";
    return agenda;
}

CalendarViewModel::AgendaPresentation CalendarViewModel::agendaPresentation(bool showsTomorrowPreview,
                                                                             TomorrowEventDisplayMode mode) const {
    AgendaPresentation presentation{makeDayAgenda(), std::nullopt};
    // The preview belongs beside today's agenda, so it is dropped when the selection is pinned to
    // another day or guidance fills the agenda.
    if (!showsTomorrowPreview || presentation.dayAgenda.guidance || !selectedDayFollowsToday_) return presentation;
    CalendarArithmetic arithmetic(calendar_);
    const auto today = arithmetic.startOfDay(currentInstant_);
    const auto next = today ? arithmetic.addingDays(*today, 1) : std::nullopt;
    const auto tomorrow = next ? arithmetic.startOfDay(*next) : std::nullopt;
    if (!tomorrow) return presentation;
    const auto tomorrowEvents = events(*tomorrow);
    if (tomorrowEvents.empty()) return presentation;

    const std::size_t total = tomorrowEvents.size();
    // Five events in the shortened mode give 2 shown and "2 of 5"; two events give 2 shown and no
    // truncation text. The limit spans both groups, and all-day events sort first, so with three
    // of them no timed event is listed.
    const std::size_t shown = (mode == TomorrowEventDisplayMode::all || total <= 2) ? total : 2;
    TomorrowPreview preview;
    preview.agendaDay = *tomorrow;
    for (std::size_t index = 0; index < shown; ++index) {
        const auto& event = tomorrowEvents[index];
        (event.isAllDay ? preview.allDayEvents : preview.timedEvents).push_back(agendaEvent(event, *tomorrow));
    }
    preview.totalEventCount = int(total);
    if (shown < total) preview.truncationText = countText(shown, total);
    preview.title = tomorrowTitle(*tomorrow);
    preview.accessibilityLabel = tomorrowAccessibilityLabel(*tomorrow, preview.truncationText);
    if (presentation.dayAgenda.emptyMessage) presentation.dayAgenda.emptyMessage = "No events today";
    presentation.tomorrowPreview = std::move(preview);
    return presentation;
}

// Does not look at isAllDay; agendaEvent() picks "All Day" before it would call this.
std::string CalendarViewModel::eventTimeText(const Event& event) const {
    const CalendarFormatting formatting(calendar_, locale_);
    return formatting.shortTime(event.startDate) + "-" + formatting.shortTime(event.endDate);
}

// Formats the day it is given and does not check that it is tomorrow.
std::string CalendarViewModel::tomorrowTitle(CalendarInstant tomorrow) const {
    return "Tomorrow \u00B7 " + CalendarFormatting(calendar_, locale_).withTemplate(tomorrow, "EEE MMM d");
}

std::string CalendarViewModel::tomorrowAccessibilityLabel(CalendarInstant tomorrow,
                                                          const std::optional<std::string>& truncationText) const {
    std::string label = "Tomorrow, " + CalendarFormatting(calendar_, locale_).fullDate(tomorrow);
    if (truncationText) label += ", " + *truncationText + " events shown";
    return label;
}

// Asks for the grid, the selected day and, if previewed, tomorrow. The last two can lie outside
// the grid, for instance after browsing to another month.
CalendarViewModel::EventRefreshRequest CalendarViewModel::eventRefreshRequest(bool showsTomorrowPreview,
                                                                              TomorrowEventDisplayMode mode) const {
    CalendarArithmetic arithmetic(calendar_);
    EventRefreshRequest request;
    // Rounded to the day start so that requests built at different times of one day can still be
    // equal.
    request.currentDay = arithmetic.startOfDay(currentInstant_).value_or(currentInstant_);
    std::vector<DateInterval> candidates;
    if (const auto grid = displayedGridInterval()) candidates.push_back(*grid);
    if (const auto selected = dayInterval(selectedDay_)) candidates.push_back(*selected);
    if (showsTomorrowPreview && selectedDayFollowsToday_) {
        if (const auto tomorrow = arithmetic.addingDays(request.currentDay, 1)) {
            if (const auto interval = dayInterval(*tomorrow)) candidates.push_back(*interval);
        }
    }
    request.intervals = mergedIntervals(std::move(candidates));
    request.selectedDay = selectedDay_;
    request.displayedMonth = displayedMonth_;
    request.showsTomorrowPreview = showsTomorrowPreview;
    request.tomorrowEventDisplayMode = mode;
    request.hiddenCalendarIDs = hiddenCalendarIDs;
    return request;
}

// Runs from the start of the week holding the first of the month to the end of the week holding
// its last day, with an exclusive end. A 31-day month starting on a Wednesday, in weeks starting
// on Sunday, takes 3 days before it and 1 after: 35 days, five rows. Any failed step yields
// nullopt.
std::optional<DateInterval> CalendarViewModel::displayedGridInterval() const {
    CalendarArithmetic arithmetic(calendar_);
    const auto monthStart = arithmetic.startOfMonth(displayedMonth_);
    if (!monthStart) return std::nullopt;
    const auto nextMonth = arithmetic.addingMonths(*monthStart, 1);
    const auto lastDay = nextMonth ? arithmetic.addingDays(*nextMonth, -1) : std::nullopt;
    const auto first = arithmetic.startOfWeek(*monthStart);
    const auto lastWeek = lastDay ? arithmetic.startOfWeek(*lastDay) : std::nullopt;
    const auto afterLast = lastWeek ? arithmetic.addingDays(*lastWeek, 7) : std::nullopt;
    const auto end = afterLast ? arithmetic.startOfDay(*afterLast) : std::nullopt;
    if (!first || !end || *end <= *first) return std::nullopt;
    return DateInterval{*first, *end};
}

std::optional<DateInterval> CalendarViewModel::dayInterval(CalendarInstant date) const {
    return CalendarArithmetic(calendar_).dayInterval(date);
}

std::vector<DateInterval> CalendarViewModel::mergedIntervals(std::vector<DateInterval> intervals) {
    std::erase_if(intervals, [](const DateInterval& interval) { return interval.end <= interval.start; });
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });
    std::vector<DateInterval> merged;
    for (const auto& interval : intervals) {
        // Sorting by start means only the last merged range needs checking. Touching ranges join:
        // 1-3 and 3-5 become 1-5, while 1-3 and 4-5 stay apart.
        if (merged.empty() || interval.start > merged.back().end) {
            merged.push_back(interval);
        } else {
            // The maximum matters when one range lies inside another: 1-10 followed by 2-4 must
            // still end at 10.
            merged.back().end = std::max(merged.back().end, interval.end);
        }
    }
    return merged;
}

// Replaces the earlier events rather than adding to them. An empty calendar list leads the agenda
// to its account guidance, whatever events came along.
void CalendarViewModel::applyEvents(std::vector<Event> events, const std::vector<ConnectedCalendar>& connectedCalendars) {
    events_ = std::move(events);
    eventAvailability_ =
        connectedCalendars.empty() ? EventAvailability::noConnectedCalendars : EventAvailability::available;
}

// Clearing the events also removes the dots, which don't look at the availability.
void CalendarViewModel::markCalendarAccessDenied() {
    events_.clear();
    eventAvailability_ = EventAvailability::accessDenied;
}

}  // namespace pelorix

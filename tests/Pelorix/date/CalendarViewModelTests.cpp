/*
 * Pins a calendar view model to a chosen moment, feeds it events and calendars, and compares its
 * month grids, day agendas and fetch intervals with literal expectations. Most instants come from
 * a helper that asks the calendar arithmetic for a day's start in Berlin. The clock-change and
 * skipped-date tests use raw Unix seconds instead, so their key expectations do not depend on that
 * same arithmetic. Each test builds its own models, so order between tests does not matter. The
 * one process-wide state touched is the set of locale environment variables, which a scoped guard
 * changes and puts back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelorix/date/CalendarArithmetic.h"
#include "Pelorix/date/CalendarViewModel.h"
#include "Pelorix/date/MenuBarDateText.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;

// Passed explicitly so that labels and times do not depend on the locale of the machine running
// the tests.
const LocaleSettings english{"en_US"};

// Weekdays count from 1 for Sunday, so 2 makes Monday the first column.
CalendarSettings berlin(int firstWeekday = 1) {
    return CalendarSettings{"gregorian", "Europe/Berlin", firstWeekday};
}

// The wall-clock moment in Berlin.
CalendarInstant at(int year, int month, int day, int hour = 0, int minute = 0, const CalendarSettings& zone = berlin()) {
    // The arithmetic uses the zone passed in, so the same date gives a different instant for
    // another zone. The Tokyo case below relies on this.
    CalendarArithmetic arithmetic(zone);
    // The date must exist in the zone because the optional start is dereferenced directly. Hours
    // and minutes are added as elapsed time, which equals wall-clock time only when no clock
    // change falls between the start of the day and that hour. Choose dates accordingly.
    return *arithmetic.startOfDay(DayComponents{1, year, month, day}) + std::chrono::hours(hour) +
           std::chrono::minutes(minute);
}

// The two calendars differ in both id and colour: hiding works by id, while the dots in the grid
// are told apart by colour.
const ConnectedCalendar work{"work", "Work", "Office", {0.1, 0.2, 0.9, 1}};
const ConnectedCalendar home{"home", "Home", "", {0.9, 0.2, 0.1, 1}};

// The id is derived from the title, so events in one test need different titles to have different
// ids.
Event event(std::string title, CalendarInstant start, CalendarInstant end, const ConnectedCalendar& calendar = work,
            bool allDay = false) {
    return Event{title + "-id", title, start, end, allDay, calendar, std::nullopt};
}

// Applies an empty event list together with two calendars. Without a connected calendar the agenda
// would show guidance instead of rows or an empty message.
CalendarViewModel modelAt(CalendarInstant now, int firstWeekday = 1) {
    CalendarViewModel model(now, berlin(firstWeekday), english, {});
    model.applyEvents({}, {work, home});
    return model;
}

// Keeps the order of the input, so comparing titles also checks sorting.
std::vector<std::string> titles(const std::vector<Event>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.title);
    return result;
}

// The number of weeks is the leading days plus the days of the month, rounded up to whole weeks,
// so it varies from four to six instead of being fixed.
TEST(CalendarViewModel, GridShowsTheWeeksTheMonthTouches) {
    struct Case {
        const char* name;
        int year, month, firstWeekday;
        std::size_t weeks;
        CalendarInstant firstGridDay;
        const char* firstLabel;
    };
    // February 2026 starts on a Sunday: with Sunday first, 28 days fill exactly 4 weeks. With
    // Monday first, 6 January days lead, and 34 cells need 5 weeks. August 2026 starts on a
    // Saturday, so 6 + 31 = 37 cells need 6 weeks, starting on 26 July.
    const Case cases[] = {
        {"28-day February starting on the first weekday", 2026, 2, 1, 4, at(2026, 2, 1), "Sun"},
        {"same February with Monday first", 2026, 2, 2, 5, at(2026, 1, 26), "Mon"},
        {"31-day month starting on the last weekday", 2026, 8, 1, 6, at(2026, 7, 26), "Sun"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The displayed month is taken from the current moment, so a moment in the middle of the
        // month is enough to select the grid.
        const auto model = modelAt(at(c.year, c.month, 10, 12), c.firstWeekday);
        const auto grid = model.miniCalendar();
        // A fatal assertion, because the front() calls below need a non-empty grid.
        ASSERT_EQ(grid.weeks.size(), c.weeks);
        for (const auto& week : grid.weeks) ASSERT_EQ(week.size(), 7u);
        EXPECT_EQ(grid.weeks.front().front().date, c.firstGridDay);
        ASSERT_EQ(grid.weekdayLabels.size(), 7u);
        EXPECT_EQ(grid.weekdayLabels.front(), c.firstLabel);
        CalendarArithmetic arithmetic(berlin(c.firstWeekday));
        for (const auto& week : grid.weeks) EXPECT_EQ(arithmetic.weekday(week.front().date), c.firstWeekday);
        // The grid interval used for fetching covers exactly these days.
        const auto interval = model.displayedGridInterval();
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->start, c.firstGridDay);
        // The end is exclusive: it is the start of the day after the last cell. Taking startOfDay
        // again after adding a day keeps this at a day boundary.
        EXPECT_EQ(interval->end, *arithmetic.startOfDay(*arithmetic.addingDays(grid.allDays().back().date, 1)));
    }
    EXPECT_EQ(modelAt(at(2025, 1, 7, 10)).miniCalendar().monthTitle, "January 2025");
    EXPECT_EQ(modelAt(at(2025, 1, 7, 10)).miniCalendar().weekdayLabels,
              (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // Monday first rotates the names rather than only renaming the first column, hence Sunday
    // comes last.
    EXPECT_EQ(modelAt(at(2025, 1, 7, 10), 2).miniCalendar().compactWeekdayLabels,
              (std::vector<std::string>{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}))
        << "the compact names start on the same day";
}

// Dots follow the time order of the day's events, drop repeated colours and stop at three. Days
// outside the displayed month get none.
TEST(CalendarViewModel, DotsOnlyInTheDisplayedMonthAtMostThreeDistinctColours) {
    auto model = modelAt(at(2025, 1, 7, 10));
    const ConnectedCalendar third{"c3", "C3", "", {0, 1, 0, 1}};
    const ConnectedCalendar fourth{"c4", "C4", "", {1, 1, 0, 1}};
    // A different calendar with the same colour, which shows that repeats are removed by colour
    // and not by calendar id.
    const ConnectedCalendar sameAsWork{"twin", "Twin", "", work.color};
    // The events are supplied latest first. The expected dots on the 9th are those of 9:00, 10:00
    // and 11:00, so the 12:00 event is the one cut. The third and fourth calendars are not in the
    // connected list, yet their events still count for dots.
    model.applyEvents({event("d", at(2025, 1, 9, 12), at(2025, 1, 9, 13), fourth),
                       event("c", at(2025, 1, 9, 11), at(2025, 1, 9, 12), third),
                       event("b", at(2025, 1, 9, 10), at(2025, 1, 9, 11), home),
                       event("a", at(2025, 1, 9, 9), at(2025, 1, 9, 10), work),
                       event("twin", at(2025, 1, 10, 9), at(2025, 1, 10, 10), sameAsWork),
                       event("work", at(2025, 1, 10, 11), at(2025, 1, 10, 12), work),
                       // 31 December leads the January grid.
                       event("leading", at(2024, 12, 31, 9), at(2024, 12, 31, 10), work)},
                      {work, home});
    // Selecting a leading day must leave January displayed; otherwise 31 December would belong to
    // the displayed month and could show its event.
    model.select(at(2024, 12, 31, 12));
    const auto days = model.miniCalendar().allDays();
    auto dayOf = [&](CalendarInstant date) {
        // The date must be the exact start of a cell in this grid, since the result of the search
        // is dereferenced at once.
        return *std::find_if(days.begin(), days.end(), [&](const auto& day) { return day.date == date; });
    };
    EXPECT_EQ(dayOf(at(2025, 1, 9)).eventDotColors, (std::vector<EventColor>{work.color, home.color, third.color}));
    EXPECT_EQ(dayOf(at(2025, 1, 10)).eventDotColors, (std::vector<EventColor>{work.color}));
    const auto leading = dayOf(at(2024, 12, 31));
    EXPECT_FALSE(leading.isInDisplayedMonth);
    EXPECT_FALSE(leading.hasEvents());
    EXPECT_TRUE(leading.isSelected);
    EXPECT_TRUE(dayOf(at(2025, 1, 7)).isToday);
    EXPECT_EQ(dayOf(at(2025, 1, 7)).dayNumber, 7);

    // Hiding happens before the limit of three, so removing the work event lets the fourth colour
    // in.
    model.hiddenCalendarIDs = {"work"};
    // Index 11 is 9 January: the grid starts on 29 December, so index 3 is 1 January and 3 + 8 =
    // 11.
    EXPECT_EQ(model.miniCalendar().allDays()[11].eventDotColors,
              (std::vector<EventColor>{home.color, third.color, fourth.color}));
    EXPECT_EQ(titles(model.events(at(2025, 1, 9))), (std::vector<std::string>{"b", "c", "d"}));
}

// The returned flag covers the selection and the grid together: it is true when either one
// changes.
TEST(CalendarViewModel, NavigationReportsWhetherAnythingMoved) {
    auto model = modelAt(at(2025, 1, 7, 10));
    // A shift of zero months and a jump to today while already there both leave everything in
    // place, even though the second passes a moment one hour later.
    EXPECT_FALSE(model.shiftDisplayedMonth(0));
    EXPECT_FALSE(model.goToToday(at(2025, 1, 7, 11)));

    // Moving the grid leaves the selected day alone, so the two can be in different months.
    EXPECT_TRUE(model.shiftDisplayedMonth(-1));
    EXPECT_EQ(model.displayedMonth(), at(2024, 12, 1));
    EXPECT_EQ(model.displayedMonthComponents(), (DayComponents{1, 2024, 12, 1}));
    EXPECT_EQ(model.selectedDay(), at(2025, 1, 7));

    // A trailing day of the December grid: the selection moves, the grid stays.
    EXPECT_TRUE(model.select(at(2025, 1, 2, 15)));
    EXPECT_EQ(model.selectedDay(), at(2025, 1, 2));
    EXPECT_FALSE(model.selectedDayFollowsToday());
    EXPECT_EQ(model.displayedMonth(), at(2024, 12, 1));
    // Moments are compared by day: 8:00 and 15:00 on 2 January are the same selection, so nothing
    // moved.
    EXPECT_FALSE(model.select(at(2025, 1, 2, 8)));

    // Choosing the current day by hand turns following back on, just as if today had never been
    // left.
    EXPECT_TRUE(model.select(at(2025, 1, 7, 20)));
    EXPECT_TRUE(model.selectedDayFollowsToday());
    // The selection is already today, so the result is true only because the grid returns from
    // December to January. With no moment given, the model keeps the one it has.
    EXPECT_TRUE(model.goToToday(std::nullopt));
    EXPECT_EQ(model.displayedMonth(), at(2025, 1, 1));
}

// Whether the selection follows today is remembered from the moment of selecting, not worked out
// by comparing days after the change.
TEST(CalendarViewModel, DayChangesFollowTodayOrKeepAFixedSelection) {
    struct Case {
        const char* name;
        CalendarInstant now;
        // Left empty, the model stays in its initial state, in which it follows today.
        std::optional<CalendarInstant> selectFirst;
        int shiftFirst;
        CalendarInstant changeAt;
        std::optional<CalendarSettings> newCalendar;
        CalendarDayRollover rollover;
        CalendarInstant selectedDay;
        CalendarInstant displayedMonth;
        bool follows;
    };
    const CalendarSettings tokyo{"gregorian", "Asia/Tokyo", 1};
    // When following, the grid also returns to the new day's month: the third case moves three
    // months ahead to April and ends in January again. The fourth case selects the 8th on the 7th.
    // After midnight that day is today, but the selection still counts as fixed.
    const Case cases[] = {
        {"midnight into a new month while following", at(2025, 1, 31, 23, 59), {}, 0, at(2025, 2, 1, 0, 1), {},
         CalendarDayRollover::followedToday, at(2025, 2, 1), at(2025, 2, 1), true},
        {"midnight with a fixed selection", at(2025, 1, 31, 23, 59), at(2025, 1, 20), 0, at(2025, 2, 1, 0, 1), {},
         CalendarDayRollover::preservedSelection, at(2025, 1, 20), at(2025, 1, 1), false},
        {"following with the grid moved away", at(2025, 1, 7, 23), {}, 3, at(2025, 1, 8, 1), {},
         CalendarDayRollover::followedToday, at(2025, 1, 8), at(2025, 1, 1), true},
        {"selecting tomorrow, then midnight", at(2025, 1, 7, 23), at(2025, 1, 8), 0, at(2025, 1, 8, 1), {},
         CalendarDayRollover::preservedSelection, at(2025, 1, 8), at(2025, 1, 1), false},
        // 10:00 in Berlin is 18:00 in Tokyo: still the 7th, so only the start of the day moves.
        {"zone change within the same day", at(2025, 1, 7, 10), {}, 0, at(2025, 1, 7, 10, 5), tokyo,
         CalendarDayRollover::unchanged, at(2025, 1, 7, 0, 0, tokyo), at(2025, 1, 1, 0, 0, tokyo), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = modelAt(c.now);
        if (c.selectFirst) model.select(*c.selectFirst);
        // A shift of zero is harmless, so the cases that do not move the grid need no branch here.
        model.shiftDisplayedMonth(c.shiftFirst);
        EXPECT_EQ(model.applyDayChange(c.changeAt, c.newCalendar), c.rollover);
        // In the zone case the rollover is unchanged although this instant moves: 7 January starts
        // eight hours earlier in Tokyo than in Berlin. Unchanged therefore refers to the calendar
        // day, not to the stored instant.
        EXPECT_EQ(model.selectedDay(), c.selectedDay);
        EXPECT_EQ(model.displayedMonth(), c.displayedMonth);
        EXPECT_EQ(model.selectedDayFollowsToday(), c.follows);
        // The current moment advances for every outcome, including those that keep the selection.
        EXPECT_EQ(model.currentInstant(), c.changeAt);
    }
}

// Gives an absolute instant without going through any zone rules, so an expected value cannot
// share a mistake with the arithmetic being tested.
CalendarInstant unixTime(std::int64_t seconds) {
    return CalendarInstant(std::chrono::seconds(seconds));
}

// Zones whose clocks jump from 23:59:59 to 01:00 on a spring day, with that day's first moment
// as `zdump -v` lists it.
TEST(CalendarViewModel, ADayWhoseMidnightIsSkippedStartsAtItsFirstMoment) {
    struct Case {
        const char* zone;
        int year, month, day;
        CalendarInstant firstMoment;  // 01:00 local
        std::size_t weeks;
    };
    // The week counts hold for both first weekdays. September 2025 starts on a Monday: 1 + 30 or 0
    // + 30 cells, 5 weeks. March 2025 starts on a Saturday: 6 + 31 or 5 + 31 cells, 6 weeks.
    const Case cases[] = {
        {"America/Santiago", 2025, 9, 7, unixTime(1757217600), 5},  // Sun Sep 7 04:00:00 2025 UT
        {"Atlantic/Azores", 2025, 3, 30, unixTime(1743296400), 6},  // Sun Mar 30 01:00:00 2025 UT
        {"America/Havana", 2025, 3, 9, unixTime(1741496400), 6},    // Sun Mar 9 05:00:00 2025 UT
    };
    for (const auto& c : cases) {
        for (int firstWeekday : {1, 2}) {
            SCOPED_TRACE(std::string(c.zone) + (firstWeekday == 1 ? ", Sunday first" : ", Monday first"));
            const CalendarSettings zone{"gregorian", c.zone, firstWeekday};
            // The day begins at 01:00, so noon is 11 hours after its first moment and not 12.
            const CalendarInstant noon = c.firstMoment + 11h;
            CalendarViewModel model(noon, zone, english, {});
            // Breakfast runs from 08:00 to 09:00. The other event runs from 22:00 to 23:00 the
            // evening before, since the skipped hour takes no time. It must not leak into this
            // day.
            model.applyEvents({event("breakfast", c.firstMoment + 7h, c.firstMoment + 8h),
                               event("eve", c.firstMoment - 2h, c.firstMoment - 1h)},
                              {work});
            EXPECT_EQ(model.selectedDay(), c.firstMoment);

            const auto grid = model.miniCalendar();
            ASSERT_EQ(grid.weeks.size(), c.weeks);
            CalendarArithmetic arithmetic(zone);
            // Stays empty if the grid lacks the day, which the assertion after the loops turns
            // into a clear failure.
            std::optional<CalendarViewModel::MiniCalendarDay> dstDay;
            for (const auto& week : grid.weeks) {
                ASSERT_EQ(week.size(), 7u);
                EXPECT_EQ(arithmetic.weekday(week.front().date), firstWeekday);
                for (const auto& day : week) {
                    // Day numbers can repeat across neighbouring months in one grid, so the month
                    // flag is part of the match.
                    if (day.isInDisplayedMonth && day.dayNumber == c.day) dstDay = day;
                }
            }
            ASSERT_TRUE(dstDay);
            // Cell date, today, selection and events must all use the same first moment. A cell
            // keyed to the skipped midnight would lose its marks and its dot.
            EXPECT_EQ(dstDay->date, c.firstMoment);
            EXPECT_TRUE(dstDay->isToday);
            EXPECT_TRUE(dstDay->isSelected);
            EXPECT_EQ(dstDay->eventDotColors, std::vector<EventColor>{work.color});
            EXPECT_EQ(titles(model.events(c.firstMoment)), std::vector<std::string>{"breakfast"});
            const auto agenda = model.agendaPresentation(false, TomorrowEventDisplayMode::all).dayAgenda;
            EXPECT_EQ(agenda.timedEvents.size(), 1u);

            // Choosing the day from the day before, and the menu bar's refresh on the evening before.
            model.select(c.firstMoment - 3h);
            // The previous selection was made at 21:00 the evening before and this one is at 21:00
            // on the day itself, so the day really changes and the result must be true.
            EXPECT_TRUE(model.select(c.firstMoment + 20h));
            EXPECT_EQ(model.selectedDay(), c.firstMoment);
            // The refresh is due at the first moment that exists, two hours after 22:00, and not
            // at a midnight that never occurs.
            EXPECT_EQ(nextMenuBarDateRefresh(c.firstMoment - 2h, false, zone), c.firstMoment);
            EXPECT_EQ(arithmetic.startOfDay(DayComponents{1, c.year, c.month, c.day}), c.firstMoment);
        }
    }
}

// Apia went from Thursday 29 to Saturday 31 December 2011 (`zdump -v`: 23:59:59 -10 is followed
// by 00:00:00 +14 at 10:00 UTC on the 30th). The grid keeps every day in its weekday's column and
// leaves Friday the 30th's cell empty.
TEST(CalendarViewModel, ADateTheZoneSkippedLeavesAnEmptyCellInItsWeekdaysColumn) {
    // The two starts are exactly 86,400 seconds apart, because the skipped Friday took no time at
    // all.
    const CalendarInstant thirtyFirst = unixTime(1325239200);
    const CalendarInstant twentyNinth = unixTime(1325152800);
    // December 2011 starts on a Thursday: 4 + 31 cells with Sunday first or 3 + 31 with Monday
    // first, which is 5 weeks either way as long as the missing day keeps its cell.
    for (int firstWeekday : {1, 2}) {
        SCOPED_TRACE(firstWeekday == 1 ? "Sunday first" : "Monday first");
        const CalendarSettings apia{"gregorian", "Pacific/Apia", firstWeekday};
        CalendarViewModel model(thirtyFirst + 12h, apia, english, {});
        model.applyEvents({event("new year's eve", thirtyFirst + 20h, thirtyFirst + 21h)}, {work});
        const auto grid = model.miniCalendar();
        ASSERT_EQ(grid.weeks.size(), 5u);
        CalendarArithmetic arithmetic(apia);
        std::vector<int> december;
        int missing = 0;
        for (const auto& week : grid.weeks) {
            ASSERT_EQ(week.size(), 7u);
            for (std::size_t column = 0; column < 7; ++column) {
                const auto& cell = week[column];
                if (cell.isMissing) {
                    ++missing;
                    // Turns a column into a weekday number. Friday is 6: column 5 with Sunday
                    // first gives (5 + 0) % 7 + 1 = 6, and column 4 with Monday first gives (4 +
                    // 1) % 7 + 1 = 6.
                    EXPECT_EQ((int(column) + firstWeekday - 1) % 7 + 1, 6) << "Friday's column";
                    EXPECT_EQ(cell.dayNumber, 0);
                    EXPECT_FALSE(cell.isSelected || cell.isToday || cell.hasEvents());
                    // A missing cell stands for no real day, so its date is not tested and it does
                    // not count among December's days.
                    continue;
                }
                // Catches a shift after the gap: if the missing day were simply left out, the 31st
                // would slide into Friday's column.
                EXPECT_EQ(arithmetic.weekday(cell.date), (int(column) + firstWeekday - 1) % 7 + 1) << cell.dayNumber;
                if (cell.isInDisplayedMonth) december.push_back(cell.dayNumber);
            }
        }
        EXPECT_EQ(missing, 1);
        std::vector<int> existing;
        for (int day = 1; day <= 31; ++day) {
            if (day != 30) existing.push_back(day);
        }
        EXPECT_EQ(december, existing);

        const auto lastWeek = grid.weeks.back();
        // Saturday is column 6 with Sunday first, (7 - 1) % 7, and column 5 with Monday first, (7
        // - 2) % 7. The two columns before it therefore always exist.
        const std::size_t saturday = std::size_t((7 - firstWeekday) % 7);
        EXPECT_EQ(lastWeek[saturday].dayNumber, 31);
        EXPECT_EQ(lastWeek[saturday].date, thirtyFirst);
        EXPECT_TRUE(lastWeek[saturday].isToday && lastWeek[saturday].isSelected);
        EXPECT_EQ(lastWeek[saturday].eventDotColors, std::vector<EventColor>{work.color});
        EXPECT_EQ(lastWeek[saturday - 2].dayNumber, 29);
        EXPECT_EQ(lastWeek[saturday - 2].date, twentyNinth);
        EXPECT_TRUE(lastWeek[saturday - 1].isMissing);
        // The fetched range still ends with the grid's last day.
        const auto interval = model.displayedGridInterval();
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->end, *arithmetic.startOfDay(*arithmetic.addingDays(grid.allDays().back().date, 1)));
    }
}

// Sets locale variables for the test and restores them afterwards.
class LocaleVariables {
public:
    // Clears all three variables before setting the requested ones, so a value from the
    // developer's shell cannot take precedence over the case. Pass only these three names: others
    // would be set but not restored.
    explicit LocaleVariables(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* previous = std::getenv(name);
            // The value is copied before unsetenv, as the pointer from getenv may not survive a
            // change to the environment. An empty optional means unset, which is kept apart from
            // set but empty.
            saved_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
            unsetenv(name);
        }
        for (const auto& [name, value] : values) setenv(name, value, 1);
    }
    // Runs also when a fatal assertion leaves the test early, so a failing case does not change
    // the locale of later tests. A variable that was unset before is removed again.
    ~LocaleVariables() {
        for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // A copy would restore the environment a second time, possibly while the original is still in
    // use.
    LocaleVariables(const LocaleVariables&) = delete;
    LocaleVariables& operator=(const LocaleVariables&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(CalendarViewModel, WeeksAndTimesFollowTheRegionFormatNotTheLanguage) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> variables;
        const char* firstLabel;
        const char* timeText;
    };
    // LC_ALL wins over LC_TIME, and LC_TIME over LANG. The second case keeps an American language
    // with British formats; the third overrides two British settings with an American one.
    const Case cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, "Sun", "1:00 PM-2:30 PM"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}}, "Mon", "13:00-14:30"},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "Sun", "1:00 PM-2:30 PM"},
    };
    for (const auto& c : cases) {
        // Must be created before the current() calls below and stay alive through the case, since
        // those calls depend on the environment.
        LocaleVariables variables(c.variables);
        // Labels the case with the value of its last variable, which in each case is the one that
        // decides the format. Keep that order when adding cases.
        SCOPED_TRACE(c.variables.begin()[c.variables.size() - 1].second);
        CalendarSettings calendar = CalendarSettings::current();
        // The machine's own zone is replaced so that 13:00 in Berlin is also shown as 13:00.
        calendar.timeZoneIdentifier = "Europe/Berlin";
        CalendarViewModel model(at(2025, 1, 7, 10), calendar, LocaleSettings::current(), {});
        model.applyEvents({event("meeting", at(2025, 1, 7, 13), at(2025, 1, 7, 14, 30))}, {work});
        const auto grid = model.miniCalendar();
        ASSERT_FALSE(grid.weekdayLabels.empty());
        EXPECT_EQ(grid.weekdayLabels.front(), c.firstLabel);
        const auto agenda = model.agendaPresentation(false, TomorrowEventDisplayMode::all).dayAgenda;
        ASSERT_EQ(agenda.timedEvents.size(), 1u);
        EXPECT_EQ(agenda.timedEvents.front().timeText, c.timeText);
    }
}

// An event belongs to a day when it starts before the day ends and ends after the day starts. The
// one ending at midnight on the 8th is therefore listed on the 7th only, while the overnight one
// is on both.
TEST(CalendarViewModel, EventsOfADayUseHalfOpenOverlapAndAgendaOrder) {
    auto model = modelAt(at(2025, 1, 7, 10));
    model.applyEvents({event("to midnight", at(2025, 1, 7, 22), at(2025, 1, 8)),
                       event("overnight", at(2025, 1, 7, 22), at(2025, 1, 8, 2)),
                       event("instant at midnight", at(2025, 1, 8), at(2025, 1, 8)),
                       event("alpha", at(2025, 1, 8, 9), at(2025, 1, 8, 10)),
                       event("Zeta", at(2025, 1, 8, 9), at(2025, 1, 8, 10)),
                       event("Alpha", at(2025, 1, 8, 9), at(2025, 1, 8, 10)),
                       event("hidden", at(2025, 1, 8, 9), at(2025, 1, 8, 10), home),
                       event("holiday", at(2025, 1, 8), at(2025, 1, 9), work, true)},
                      {work, home});
    model.hiddenCalendarIDs = {"home"};
    EXPECT_EQ(titles(model.events(at(2025, 1, 7, 12))), (std::vector<std::string>{"overnight", "to midnight"}));
    // All-day events come first, then earlier starts. Equal starts fall back to the title, with
    // capitals before small letters, so Zeta precedes alpha. The zero-length event at midnight
    // does not end after the day starts, so it is absent.
    EXPECT_EQ(titles(model.events(at(2025, 1, 8, 12))),
              (std::vector<std::string>{"holiday", "overnight", "Alpha", "Zeta", "alpha"}));
    // Eight events minus the hidden one. The zero-length event counts here although neither day
    // lists it.
    EXPECT_EQ(model.visibleEvents().size(), 7u);
}

TEST(CalendarViewModel, MenuBarDateParts) {
    const auto model = modelAt(at(2025, 1, 7, 10));
    // The parts depend on the moment passed in and not on the model's own current moment, as the
    // December check on the next line shows.
    EXPECT_EQ(model.menuBarDateParts(at(2025, 1, 7, 10)), (CalendarViewModel::MenuBarDateParts{"7", "Tue Jan"}));
    EXPECT_EQ(model.menuBarDateParts(at(2025, 12, 15, 23, 30)).badgeDayNumber, "15");
}

TEST(CalendarViewModel, DayAgendaRowsGuidanceAndEmptyTexts) {
    auto model = modelAt(at(2025, 1, 7, 10));
    model.applyEvents({event("Stand-up", at(2025, 1, 7, 9), at(2025, 1, 7, 10, 30)),
                       event("Trip", at(2025, 1, 6, 18), at(2025, 1, 8, 8)),
                       event("Holiday", at(2025, 1, 7), at(2025, 1, 8), home, true)},
                      {work, home});
    auto agenda = model.makeDayAgenda();
    // Sizes are asserted fatally before the rows are indexed.
    ASSERT_EQ(agenda.allDayEvents.size(), 1u);
    EXPECT_EQ(agenda.allDayEvents[0].timeText, "All Day");
    EXPECT_EQ(agenda.allDayEvents[0].connectedCalendarColor, home.color);
    ASSERT_EQ(agenda.timedEvents.size(), 2u);
    // Trip began the evening before, so it sorts ahead of the 9:00 event.
    EXPECT_EQ(agenda.timedEvents[0].title, "Trip");
    EXPECT_EQ(agenda.timedEvents[0].timeText, "6:00 PM-8:00 AM");  // only times, also across days
    EXPECT_EQ(agenda.timedEvents[1].timeText, "9:00 AM-10:30 AM");
    EXPECT_EQ(agenda.timedEvents[1].agendaDay, at(2025, 1, 7));
    EXPECT_FALSE(agenda.emptyMessage);

    model.select(at(2025, 1, 8));
    // The trip lasts until 8:00 on the 8th and still has a row there with the same text, but its
    // agenda day is the day being shown, not the day it began.
    EXPECT_EQ(model.makeDayAgenda().timedEvents.at(0).timeText, "6:00 PM-8:00 AM");
    EXPECT_EQ(model.makeDayAgenda().timedEvents.at(0).agendaDay, at(2025, 1, 8));
    model.select(at(2025, 1, 9));
    EXPECT_EQ(model.makeDayAgenda().emptyMessage, "No events for this day");

    // Denied access drops the stored events, and guidance takes the place of the empty message.
    // The two are not shown together.
    model.markCalendarAccessDenied();
    agenda = model.makeDayAgenda();
    ASSERT_TRUE(agenda.guidance);
    EXPECT_EQ(agenda.guidance->title, "Calendar access needed");
    EXPECT_EQ(agenda.guidance->systemSettingsDestination, SystemSettingsDestination::calendarPrivacy);
    EXPECT_FALSE(agenda.emptyMessage);
    EXPECT_TRUE(model.storedEvents().empty());

    // Events with no connected calendar listed still give guidance, not rows.
    model.applyEvents({event("Stand-up", at(2025, 1, 9, 9), at(2025, 1, 9, 10))}, {});
    agenda = model.makeDayAgenda();
    ASSERT_TRUE(agenda.guidance);
    EXPECT_EQ(agenda.guidance->actionTitle, "Open Internet Accounts");
    EXPECT_TRUE(agenda.timedEvents.empty());
}

TEST(CalendarViewModel, TomorrowPreviewTruncationAndConditions) {
    struct Case {
        const char* name;
        TomorrowEventDisplayMode mode;
        int allDay, timed;
        std::size_t shownAllDay, shownTimed;
        std::optional<std::string> truncation;
    };
    // The limit of two covers all-day and timed events together. In the last case the all-day
    // event takes one place, leaving one for a timed event, and the text counts all 1 + 3 events:
    // "2 of 4". Exactly two events are not cut, so there is no text.
    const Case cases[] = {
        {"first two of three", TomorrowEventDisplayMode::firstTwo, 0, 3, 0, 2, "2 of 3"},
        {"exactly two", TomorrowEventDisplayMode::firstTwo, 0, 2, 0, 2, std::nullopt},
        {"all of seven", TomorrowEventDisplayMode::all, 0, 7, 0, 7, std::nullopt},
        {"all-day first", TomorrowEventDisplayMode::firstTwo, 1, 3, 1, 1, "2 of 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = modelAt(at(2025, 1, 6, 10));
        std::vector<Event> events;
        for (int index = 0; index < c.timed; ++index) {
            events.push_back(event("timed " + std::to_string(index), at(2025, 1, 7, 9 + index), at(2025, 1, 7, 10 + index)));
        }
        for (int index = 0; index < c.allDay; ++index) {
            events.push_back(event("all day", at(2025, 1, 7), at(2025, 1, 8), work, true));
        }
        // Starts before the other timed events, so if hiding came after truncation it would take a
        // place and raise the total.
        events.push_back(event("hidden", at(2025, 1, 7, 8), at(2025, 1, 7, 9), home));
        model.applyEvents(events, {work, home});
        model.hiddenCalendarIDs = {"home"};
        const auto presentation = model.agendaPresentation(true, c.mode);
        ASSERT_TRUE(presentation.tomorrowPreview);
        const auto& preview = *presentation.tomorrowPreview;
        EXPECT_EQ(preview.allDayEvents.size(), c.shownAllDay);
        EXPECT_EQ(preview.timedEvents.size(), c.shownTimed);
        if (c.shownTimed > 0) {
            EXPECT_EQ(preview.timedEvents[0].title, "timed 0");
        }
        EXPECT_EQ(preview.totalEventCount, c.allDay + c.timed);
        EXPECT_EQ(preview.truncationText, c.truncation);
        EXPECT_EQ(preview.agendaDay, at(2025, 1, 7));
        EXPECT_EQ(preview.title, "Tomorrow \u00B7 Tue, Jan 7");
        // The wording depends on the preview: with it the empty day is called today, and without
        // it the general text is used, as checked below for the same date.
        EXPECT_EQ(presentation.dayAgenda.emptyMessage, "No events today");
    }

    auto model = modelAt(at(2025, 1, 6, 10));
    model.applyEvents({event("a", at(2025, 1, 7, 9), at(2025, 1, 7, 10))}, {work});
    EXPECT_EQ(model.tomorrowAccessibilityLabel(at(2025, 1, 7), "2 of 5"),
              "Tomorrow, Tuesday, January 7, 2025, 2 of 5 events shown");
    EXPECT_EQ(model.agendaPresentation(false, TomorrowEventDisplayMode::all).dayAgenda.emptyMessage,
              "No events for this day");
    EXPECT_FALSE(model.agendaPresentation(false, TomorrowEventDisplayMode::all).tomorrowPreview);

    // With yesterday selected no preview is given, even though it was requested and tomorrow has
    // an event.
    model.select(at(2025, 1, 5));
    EXPECT_FALSE(model.agendaPresentation(true, TomorrowEventDisplayMode::all).tomorrowPreview);

    // Selecting tomorrow and passing midnight: today is selected but not followed.
    model.select(at(2025, 1, 7));
    model.applyDayChange(at(2025, 1, 7, 0, 5));
    EXPECT_FALSE(model.agendaPresentation(true, TomorrowEventDisplayMode::all).tomorrowPreview);
    // Following today is restored first, so that the missing calendar list is the only reason left
    // for the preview to be absent.
    model.goToToday();
    model.applyEvents({event("b", at(2025, 1, 8, 9), at(2025, 1, 8, 10))}, {});
    EXPECT_FALSE(model.agendaPresentation(true, TomorrowEventDisplayMode::all).tomorrowPreview);
}

TEST(CalendarViewModel, RefreshRequestIntervals) {
    // January 2025 starts on a Wednesday: 3 leading days and 31 days fill 5 weeks, ending with 1
    // February. The exclusive end is 2 February.
    const auto januaryGrid = DateInterval{at(2024, 12, 29), at(2025, 2, 2)};

    auto model = modelAt(at(2025, 1, 7, 10));
    auto request = model.eventRefreshRequest(false, TomorrowEventDisplayMode::firstTwo);
    EXPECT_EQ(request.intervals, (std::vector<DateInterval>{januaryGrid}));
    EXPECT_EQ(request.currentDay, at(2025, 1, 7));

    // March is now displayed, far from today, so the request needs a second interval. It covers
    // today and tomorrow, from the 7th up to but not including the 9th.
    model.shiftDisplayedMonth(2);
    request = model.eventRefreshRequest(true, TomorrowEventDisplayMode::firstTwo);
    EXPECT_EQ(request.intervals,
              (std::vector<DateInterval>{{at(2025, 1, 7), at(2025, 1, 9)}, {at(2025, 2, 23), at(2025, 4, 6)}}));

    // Today is the last day of its grid: tomorrow's interval touches the grid and merges.
    auto lastDay = modelAt(at(2025, 5, 31, 10));
    // The grid ends at 1 June, and today plus tomorrow runs from 31 May to 2 June. The merged
    // interval therefore extends the grid by one day.
    EXPECT_EQ(lastDay.eventRefreshRequest(true, TomorrowEventDisplayMode::firstTwo).intervals,
              (std::vector<DateInterval>{{at(2025, 4, 27), at(2025, 6, 2)}}));

    // With a fixed selection only the selected day is added, not the day after it. The preview
    // flag still records what the caller asked for.
    model.select(at(2025, 1, 20));
    request = model.eventRefreshRequest(true, TomorrowEventDisplayMode::firstTwo);
    EXPECT_TRUE(request.showsTomorrowPreview);
    EXPECT_EQ(request.intervals,
              (std::vector<DateInterval>{{at(2025, 1, 20), at(2025, 1, 21)}, {at(2025, 2, 23), at(2025, 4, 6)}}));

    // State that does not change what is fetched still makes an older result stale.
    auto hidden = model;
    hidden.hiddenCalendarIDs = {"work"};
    EXPECT_NE(hidden.eventRefreshRequest(true, TomorrowEventDisplayMode::firstTwo), request);
    EXPECT_NE(model.eventRefreshRequest(true, TomorrowEventDisplayMode::all), request);
    // Repeating the call with nothing changed gives an equal request, which shows that the two
    // differences above come from the hidden calendar and the display mode.
    EXPECT_EQ(model.eventRefreshRequest(true, TomorrowEventDisplayMode::firstTwo), request);
}

// The result is sorted, has no empty intervals, and joins those that overlap or touch.
TEST(CalendarViewModel, MergedIntervals) {
    const auto t = [](int hours) { return CalendarInstant(std::chrono::hours(hours)); };
    struct Case {
        const char* name;
        std::vector<DateInterval> input;
        std::vector<DateInterval> merged;
    };
    // In the first case the end must stay at 10 and not shrink to the 3 of the contained interval.
    // In the touching case the input is out of order, so sorting has to come before merging: 0 to
    // 5 and 5 to 7 become 0 to 7.
    const Case cases[] = {
        {"inside the previous", {{t(0), t(10)}, {t(2), t(3)}}, {{t(0), t(10)}}},
        {"touching", {{t(5), t(7)}, {t(0), t(5)}}, {{t(0), t(7)}}},
        {"apart, unsorted", {{t(8), t(9)}, {t(0), t(5)}}, {{t(0), t(5)}, {t(8), t(9)}}},
        {"empty and negative dropped", {{t(3), t(3)}, {t(6), t(4)}, {t(1), t(2)}}, {{t(1), t(2)}}},
        {"overlapping extends", {{t(0), t(4)}, {t(3), t(6)}, {t(6), t(6)}}, {{t(0), t(6)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarViewModel::mergedIntervals(c.input), c.merged);
    }
}

}  // namespace
}  // namespace pelorix

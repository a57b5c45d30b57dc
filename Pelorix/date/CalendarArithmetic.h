#pragma once

#include <memory>
#include <optional>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/world-clocks/CalendarSettings.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace pelorix {

// A calendar day as era, year, month and day of some calendar, with no time and no zone, so the
// same day can be found again after the calendar or its zone changed.
struct DayComponents {
    int era = 0;
    int year = 0;
    int month = 0;  // 1-based
    int day = 0;

    friend bool operator==(const DayComponents&, const DayComponents&) = default;
};

// Day, week and month arithmetic in one calendar (its system, zone and first weekday). Every
// answer is none when the calendar cannot form it. Not thread-safe: one per computation.
class CalendarArithmetic {
public:
    explicit CalendarArithmetic(const CalendarSettings& settings);
    ~CalendarArithmetic();
    CalendarArithmetic(const CalendarArithmetic&) = delete;
    CalendarArithmetic& operator=(const CalendarArithmetic&) = delete;

    // The first moment of the day holding the instant (also when midnight was skipped by a
    // clock change).
    std::optional<CalendarInstant> startOfDay(CalendarInstant instant);
    std::optional<CalendarInstant> startOfMonth(CalendarInstant instant);
    // The first day of the week holding the instant, by the calendar's first weekday.
    std::optional<CalendarInstant> startOfWeek(CalendarInstant instant);
    std::optional<DateInterval> dayInterval(CalendarInstant instant);
    std::optional<DateInterval> minuteInterval(CalendarInstant instant);
    // Calendar arithmetic on whole days or months, keeping the time of day where it exists.
    std::optional<CalendarInstant> addingDays(CalendarInstant instant, int days);
    std::optional<CalendarInstant> addingMonths(CalendarInstant instant, int months);

    std::optional<DayComponents> components(CalendarInstant instant);
    // The first moment of the day the components name; none when they name no day here.
    std::optional<CalendarInstant> startOfDay(const DayComponents& components);
    bool isSameDay(CalendarInstant a, CalendarInstant b);
    bool isSameMonth(CalendarInstant a, CalendarInstant b);
    // 1 = Sunday … 7 = Saturday.
    std::optional<int> weekday(CalendarInstant instant);
    int firstWeekday() const;

    const icu::Calendar& calendar() const { return *calendar_; }

private:
    std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace pelorix

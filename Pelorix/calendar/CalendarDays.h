#pragma once

#include <optional>

#include "Pelorix/calendar/Event.h"

namespace pelorix {

// A day of the calendar as the user reads it.
struct LocalDate {
    int year = 0;
    int month = 0;  // 1…12
    int day = 0;    // 1…31
    friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

// The user's calendar days: where each day begins and ends in the local time zone.
class CalendarDays {
public:
    virtual ~CalendarDays() = default;
    // The day holding the instant, [start of day, start of next day); none when it cannot be formed.
    virtual std::optional<DateInterval> dayContaining(CalendarInstant instant) const = 0;
    virtual std::optional<LocalDate> dateOf(CalendarInstant instant) const = 0;

    bool isSameDay(CalendarInstant a, CalendarInstant b) const;
    bool isStartOfDay(CalendarInstant instant) const;
};

// Days of the system's current time zone, read afresh on every question so a change of zone applies.
class LocalCalendarDays final : public CalendarDays {
public:
    std::optional<DateInterval> dayContaining(CalendarInstant instant) const override;
    std::optional<LocalDate> dateOf(CalendarInstant instant) const override;
};

// Days of a fixed offset from UTC; for tests and previews.
class FixedOffsetCalendarDays final : public CalendarDays {
public:
    explicit FixedOffsetCalendarDays(std::chrono::minutes offset = std::chrono::minutes(0)) : offset_(offset) {}
    std::optional<DateInterval> dayContaining(CalendarInstant instant) const override;
    std::optional<LocalDate> dateOf(CalendarInstant instant) const override;

private:
    std::chrono::minutes offset_;
};

}  // namespace pelorix

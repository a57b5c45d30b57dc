/*
 * Maps instants to calendar days, either in the system's time zone or at a fixed offset. The
 * comparisons rest on dayContaining, which yields a half-open interval: the end is already the
 * next day's first instant. If the local conversion fails, the interval is empty and the
 * comparisons return false.
 */
#include "Pelorix/calendar/CalendarDays.h"

#include <ctime>

namespace pelorix {

bool CalendarDays::isSameDay(CalendarInstant a, CalendarInstant b) const {
    std::optional<DateInterval> day = dayContaining(a);
    return day && b >= day->start && b < day->end;
}

bool CalendarDays::isStartOfDay(CalendarInstant instant) const {
    std::optional<DateInterval> day = dayContaining(instant);
    return day && day->start == instant;
}

namespace {

std::optional<std::tm> localTime(CalendarInstant instant) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
    if (std::chrono::system_clock::from_time_t(seconds) > instant) {
        --seconds;  // to_time_t may round up; the day is the one of the whole second before
    }
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return local;
}

}  // namespace

std::optional<LocalDate> LocalCalendarDays::dateOf(CalendarInstant instant) const {
    std::optional<std::tm> local = localTime(instant);
    if (!local) {
        return std::nullopt;
    }
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return LocalDate{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

std::optional<DateInterval> LocalCalendarDays::dayContaining(CalendarInstant instant) const {
    std::optional<std::tm> local = localTime(instant);
    if (!local) {
        return std::nullopt;
    }
    std::tm start = *local;
    start.tm_hour = 0;
    start.tm_min = 0;
    start.tm_sec = 0;
    // Lets mktime work out daylight saving for midnight itself, which can differ from that of the
    // instant.
    start.tm_isdst = -1;
    std::tm next = start;
    // mktime normalises the overflow, so 32 January becomes 1 February. Stepping the date instead
    // of adding 24 hours keeps days of 23 or 25 hours right.
    next.tm_mday += 1;
    std::time_t startSeconds = std::mktime(&start);
    std::time_t nextSeconds = std::mktime(&next);
    if (startSeconds == static_cast<std::time_t>(-1) || nextSeconds == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return DateInterval{std::chrono::system_clock::from_time_t(startSeconds),
                        std::chrono::system_clock::from_time_t(nextSeconds)};
}

std::optional<DateInterval> FixedOffsetCalendarDays::dayContaining(CalendarInstant instant) const {
    using namespace std::chrono;
    auto local = instant + offset_;
    // With an offset of +2 hours, 23:30 UTC is 01:30 on the next local day; the floor gives local
    // midnight, which is 22:00 UTC. floor also rounds down before 1970, where truncation would
    // pick the following day.
    auto dayStart = floor<days>(local);
    return DateInterval{CalendarInstant(dayStart - offset_), CalendarInstant(dayStart + days(1) - offset_)};
}

std::optional<LocalDate> FixedOffsetCalendarDays::dateOf(CalendarInstant instant) const {
    using namespace std::chrono;
    // Uses the same shift as dayContaining, so the date and the interval agree.
    year_month_day date{floor<days>(instant + offset_)};
    return LocalDate{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day()))};
}

}  // namespace pelorix

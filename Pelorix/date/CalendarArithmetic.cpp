#include "Pelorix/date/CalendarArithmetic.h"

#include <unicode/calendar.h>

#include <cmath>

#include "Pelorix/world-clocks/IcuCalendar.h"

namespace pelorix {

namespace {

UDate icuDate(CalendarInstant instant) {
    return UDate(std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count());
}

CalendarInstant instantOf(UDate date) {
    const auto milliseconds = std::chrono::milliseconds(std::llround(date));
    return CalendarInstant(std::chrono::duration_cast<CalendarInstant::duration>(milliseconds));
}

std::optional<CalendarInstant> adding(icu::Calendar& calendar, CalendarInstant instant, UCalendarDateFields field,
                                      int amount) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(icuDate(instant), status);
    calendar.add(field, amount, status);
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return instantOf(result);
}

}  // namespace

CalendarArithmetic::CalendarArithmetic(const CalendarSettings& settings)
    : calendar_(worldclocks::viewerCalendar(settings)) {
    // Midnight that a clock change skips starts the day at the first valid moment after it; a
    // repeated midnight starts it at the earlier one.
    calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

CalendarArithmetic::~CalendarArithmetic() = default;

std::optional<CalendarInstant> CalendarArithmetic::startOfDay(CalendarInstant instant) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(icuDate(instant), status);
    const int32_t era = calendar_->get(UCAL_ERA, status);
    const int32_t year = calendar_->get(UCAL_YEAR, status);
    const int32_t month = calendar_->get(UCAL_MONTH, status);
    const int32_t day = calendar_->get(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return startOfDay(DayComponents{era, year, month + 1, day});
}

std::optional<CalendarInstant> CalendarArithmetic::startOfMonth(CalendarInstant instant) {
    auto components = this->components(instant);
    if (!components) return std::nullopt;
    components->day = 1;
    return startOfDay(*components);
}

std::optional<CalendarInstant> CalendarArithmetic::startOfWeek(CalendarInstant instant) {
    const auto day = startOfDay(instant);
    const auto weekday = this->weekday(instant);
    if (!day || !weekday) return std::nullopt;
    const int offset = (*weekday - firstWeekday() + 7) % 7;
    const auto shifted = addingDays(*day, -offset);
    if (!shifted) return std::nullopt;
    return startOfDay(*shifted);
}

std::optional<DateInterval> CalendarArithmetic::dayInterval(CalendarInstant instant) {
    const auto start = startOfDay(instant);
    if (!start) return std::nullopt;
    const auto next = addingDays(*start, 1);
    if (!next) return std::nullopt;
    const auto end = startOfDay(*next);
    if (!end || *end <= *start) return std::nullopt;
    return DateInterval{*start, *end};
}

std::optional<DateInterval> CalendarArithmetic::minuteInterval(CalendarInstant instant) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(icuDate(instant), status);
    calendar_->set(UCAL_SECOND, 0);
    calendar_->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar_->getTime(status);
    calendar_->add(UCAL_MINUTE, 1, status);
    const UDate end = calendar_->getTime(status);
    if (U_FAILURE(status) || end <= start) return std::nullopt;
    return DateInterval{instantOf(start), instantOf(end)};
}

std::optional<CalendarInstant> CalendarArithmetic::addingDays(CalendarInstant instant, int days) {
    return adding(*calendar_, instant, UCAL_DATE, days);
}

std::optional<CalendarInstant> CalendarArithmetic::addingMonths(CalendarInstant instant, int months) {
    return adding(*calendar_, instant, UCAL_MONTH, months);
}

std::optional<DayComponents> CalendarArithmetic::components(CalendarInstant instant) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(icuDate(instant), status);
    DayComponents components{calendar_->get(UCAL_ERA, status), calendar_->get(UCAL_YEAR, status),
                             calendar_->get(UCAL_MONTH, status) + 1, calendar_->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return components;
}

std::optional<CalendarInstant> CalendarArithmetic::startOfDay(const DayComponents& components) {
    // Lenient, because a strict calendar refuses a midnight that a clock change skips instead of
    // moving to the first valid moment; a day that does not exist in this calendar (31 February)
    // rolls into another and is refused by reading the day back.
    calendar_->clear();
    calendar_->set(UCAL_ERA, components.era);
    calendar_->set(UCAL_YEAR, components.year);
    calendar_->set(UCAL_MONTH, components.month - 1);
    calendar_->set(UCAL_DATE, components.day);
    UErrorCode status = U_ZERO_ERROR;
    const UDate result = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const CalendarInstant start = instantOf(result);
    if (this->components(start) != components) return std::nullopt;
    return start;
}

bool CalendarArithmetic::isSameDay(CalendarInstant a, CalendarInstant b) {
    const auto first = components(a);
    return first && first == components(b);
}

bool CalendarArithmetic::isSameMonth(CalendarInstant a, CalendarInstant b) {
    const auto first = components(a);
    const auto second = components(b);
    return first && second && first->era == second->era && first->year == second->year &&
           first->month == second->month;
}

std::optional<int> CalendarArithmetic::weekday(CalendarInstant instant) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(icuDate(instant), status);
    const int32_t weekday = calendar_->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    return int(weekday);
}

int CalendarArithmetic::firstWeekday() const {
    UErrorCode status = U_ZERO_ERROR;
    const int first = int(calendar_->getFirstDayOfWeek(status));
    return U_FAILURE(status) ? 1 : first;
}

}  // namespace pelorix

/*
 * Moves a calendar model's selection to a day and, when it really moved, records whether that day
 * lies before, on or after the model's today.
 */
#include "Pelorix/date/CalendarNavigationAction.h"

#include "Pelorix/date/CalendarViewModel.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"

namespace pelorix {

namespace {

// Against the model's today, taken before the selection moves.
CalendarDayRelation relationToToday(CalendarInstant day, const CalendarViewModel& model) {
    CalendarArithmetic arithmetic(model.calendar());
    // If the calendar can form no day start, the plain instant is compared instead.
    const auto selected = arithmetic.startOfDay(day).value_or(day);
    const auto today = arithmetic.startOfDay(model.currentInstant()).value_or(model.currentInstant());
    // The hour does not matter: a day given as 23:00 today, when it is now 09:00, is today and not
    // future.
    if (arithmetic.isSameDay(selected, today)) return CalendarDayRelation::today;
    return selected < today ? CalendarDayRelation::past : CalendarDayRelation::future;
}

}  // namespace

bool CalendarNavigationAction::select(CalendarInstant day, CalendarViewModel& model) {
    const auto relation = relationToToday(day, model);
    if (!model.select(day)) return false;
    productTelemetry_->record(ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::selectDay(relation)));
    return true;
}

}  // namespace pelorix

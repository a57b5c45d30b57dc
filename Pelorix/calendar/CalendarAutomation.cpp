/*
 * Runs the reveal steps against the sender and turns their failures into one error type.
 * performReveal holds the sequence, reveal translates what it throws, and openCalendar builds on
 * reveal with a plain opening as fallback. Cancellation is rethrown unchanged in both public
 * methods, so a cancelled task never counts as a failed reveal or starts the fallback.
 */
#include "Pelorix/calendar/CalendarAutomation.h"

#include <exception>
#include <variant>

namespace pelorix {

// The pointer must not be null, as rethrowing needs an exception. A failed launch and unknown
// exception types both end at commandFailed.
EventRevealError revealErrorFor(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EventRevealFailure& reveal) {
        return reveal.error;
    } catch (const CalendarAppFailure& app) {
        switch (app.kind) {
        case CalendarAppFailureKind::notInstalled:
        case CalendarAppFailureKind::notRunning:
            return EventRevealError::calendarUnavailable;
        case CalendarAppFailureKind::timedOut:
            return EventRevealError::timedOut;
        case CalendarAppFailureKind::launchFailed:
            break;
        }
    } catch (...) {
    }
    return EventRevealError::commandFailed;
}

platform::Task<EventRevealOutcome> SystemCalendarAutomation::performReveal(CalendarRevealTarget target) {
    std::shared_ptr<CalendarAppSending> sender = sender_;
    co_await sender->launchCalendarIfNeeded();
    co_await sender->ensureAutomationPermission();
    EventRevealOutcome outcome = EventRevealOutcome::dateRevealed;
    // This target tries the event first and shows the fallback day only when it is not found. The
    // pointer stays valid across the awaits because target is a by-value parameter kept in the
    // coroutine frame.
    if (auto* event = std::get_if<CalendarRevealTarget::EventItself>(&target.value)) {
        bool found = co_await sender->showEvent(event->reference.uid, event->reference.connectedCalendarIdentifier);
        if (found) {
            outcome = EventRevealOutcome::eventRevealed;
        } else {
            co_await sender->showDate(event->fallbackAgendaDay);
        }
    } else if (auto* onDay = std::get_if<CalendarRevealTarget::EventOnAgendaDay>(&target.value)) {
        // Here the day comes first, so it is already showing if the event is not found and the
        // outcome stays dateRevealed.
        co_await sender->showDate(onDay->agendaDay);
        bool found = co_await sender->showEvent(onDay->reference.uid, onDay->reference.connectedCalendarIdentifier);
        if (found) {
            outcome = EventRevealOutcome::eventRevealed;
        }
    } else {
        co_await sender->showDate(std::get<CalendarRevealTarget::AgendaDay>(target.value).day);
    }
    // Comes last, so the application is brought forward after its content has been chosen.
    co_await sender->activateCalendar();
    co_return outcome;
}

platform::Task<EventRevealOutcome> SystemCalendarAutomation::reveal(CalendarRevealTarget target) {
    std::exception_ptr failure;
    try {
        co_return co_await performReveal(std::move(target));
    } catch (const platform::TaskCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw EventRevealFailure{revealErrorFor(failure)};
}

platform::Task<void> SystemCalendarAutomation::openCalendar(CalendarInstant at) {
    std::shared_ptr<CalendarAppSending> sender = sender_;
    // C++ forbids co_await inside a catch handler, so this flag carries the result to the fallback
    // after it.
    bool shown = false;
    try {
        co_await sender->launchCalendarIfNeeded();
        co_await reveal(CalendarRevealTarget::agendaDay(at));
        shown = true;
    } catch (const platform::TaskCancelled&) {
        throw;
    } catch (...) {
        // Falls back to opening the application plainly below.
    }
    if (shown) {
        co_return;
    }
    try {
        co_await sender->openCalendarApplication();
    } catch (const platform::TaskCancelled&) {
        throw;
    } catch (...) {
        // Opening the calendar reports no failure.
    }
}

}  // namespace pelorix

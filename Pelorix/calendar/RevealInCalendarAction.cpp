/*
 * Runs a reveal from request to result. beginReveal() claims isPerforming at once and returns an
 * operation; invoking it starts run(), which awaits the revealer and ends in finishRevealed() or
 * finishFailed(). Both record usage, release the flag and the hold on dismissal, and only then
 * notify. A returned operation has to be run, because the flag is released in those two steps. The
 * system revealer knows only days, so it gives the automation an agenda-day target.
 */
#include "Pelorix/calendar/RevealInCalendarAction.h"

#include "Pelorix/calendar/CalendarAutomation.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"

namespace pelorix {
namespace {

// The shared pointer is taken by value so that the coroutine's frame keeps the automation alive
// while it is suspended.
platform::Task<EventRevealOutcome> revealDay(std::shared_ptr<CalendarAutomating> automation, CalendarInstant day) {
    co_return co_await automation->reveal(CalendarRevealTarget::agendaDay(day));
}

void record(ProductTelemetry* telemetry, RevealInCalendarUsageOutcome outcome) {
    if (telemetry != nullptr) {
        telemetry->record(ProductUsageSignal::calendarActionFinished(CalendarActionUsage::revealInCalendar(outcome)));
    }
}

void call(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

}  // namespace

EventRevealAlert EventRevealAlert::forError(EventRevealError error) {
    // Only a denial offers the settings button. Other errors, automationRestricted among them, get
    // the general text without one.
    if (error == EventRevealError::automationDenied) {
        return {"Calendar automation is off", "Allow Pelorix to control Calendar in System Settings, then try again.",
                "Open Automation Settings"};
    }
    return {"Event couldn’t be shown", "Please try again later.", std::nullopt};
}

platform::Task<void> SystemCalendarEventRevealer::openCalendar(CalendarInstant at) {
    // This copy lives in the coroutine's frame, so the automation outlasts the wait even if the
    // revealer is destroyed meanwhile.
    std::shared_ptr<CalendarAutomating> automation = calendarAutomation_;
    co_await automation->openCalendar(at);
}

PreparedEventReveal SystemCalendarEventRevealer::prepareReveal(const EventRevealRequest& request) {
    std::shared_ptr<CalendarAutomating> automation = calendarAutomation_;
    CalendarInstant day = request.agendaDay;
    // The event ID is left out, as only the day can be shown. The lambda holds copies instead of
    // this, and revealDay() takes its own, so neither the revealer nor the lambda has to outlive
    // the wait.
    return PreparedEventReveal{[automation, day] { return revealDay(automation, day); }};
}

std::shared_ptr<RevealInCalendarAction> RevealInCalendarAction::make(Collaborators collaborators) {
    // The constructor is private, so std::make_shared can't reach it. The object needs a shared
    // owner for shared_from_this() in beginReveal().
    return std::shared_ptr<RevealInCalendarAction>(new RevealInCalendarAction(std::move(collaborators)));
}

std::optional<RevealInCalendarAction::Operation> RevealInCalendarAction::beginReveal(const std::string& eventID,
                                                                                     CalendarInstant agendaDay) {
    if (isPerforming.value()) {
        return std::nullopt;
    }
    // Prepared before the flag is set, so an exception here doesn't leave the action busy.
    PreparedEventReveal prepared = collaborators_.eventRevealer->prepareReveal(EventRevealRequest{eventID, agendaDay});
    isPerforming.set(true);
    if (collaborators_.setDismissalSuppressed) {
        collaborators_.setDismissalSuppressed(true);
    }
    std::shared_ptr<RevealInCalendarAction> self = shared_from_this();
    return Operation([self, prepared] { return run(self, prepared); });
}

platform::Task<EventRevealOutcome> RevealInCalendarAction::run(std::shared_ptr<RevealInCalendarAction> self,
                                                               PreparedEventReveal prepared) {
    std::exception_ptr failure;
    try {
        EventRevealOutcome outcome = co_await prepared.operation();
        co_return self->finishRevealed(outcome);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever was thrown, the caller receives an EventRevealFailure with the error that
    // finishFailed() settled on.
    throw EventRevealFailure{self->finishFailed(failure)};
}

EventRevealOutcome RevealInCalendarAction::finishRevealed(EventRevealOutcome outcome) {
    record(collaborators_.productTelemetry.get(), outcome == EventRevealOutcome::eventRevealed
                                                      ? RevealInCalendarUsageOutcome::success
                                                      : RevealInCalendarUsageOutcome::dayFallback);
    // Released before didReveal runs, so that callback finds the action idle and the popover free
    // to close.
    isPerforming.set(false);
    if (collaborators_.setDismissalSuppressed) {
        collaborators_.setDismissalSuppressed(false);
    }
    call(collaborators_.didReveal);
    return outcome;
}

EventRevealError RevealInCalendarAction::finishFailed(std::exception_ptr failure) {
    EventRevealError error = EventRevealError::commandFailed;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. Anything but an
        // EventRevealFailure stays commandFailed.
        std::rethrow_exception(failure);
    } catch (const EventRevealFailure& reveal) {
        error = reveal.error;
    } catch (...) {
    }
    bool denied = error == EventRevealError::automationDenied || error == EventRevealError::automationRestricted;
    record(collaborators_.productTelemetry.get(),
           denied ? RevealInCalendarUsageOutcome::permissionDenied : RevealInCalendarUsageOutcome::failure);
    isPerforming.set(false);
    if (collaborators_.setDismissalSuppressed) {
        collaborators_.setDismissalSuppressed(false);
    }
    // Runs before the alert is set, so the preparation is done when the alert's observers hear of
    // it.
    call(collaborators_.prepareToPresentAlert);
    alert.set(EventRevealAlert::forError(error));
    return error;
}

void RevealInCalendarAction::recoverFromAlert() {
    alert.set(std::nullopt);
    if (collaborators_.openSystemSettings) {
        collaborators_.openSystemSettings(SystemSettingsDestination::automation);
    }
}

}  // namespace pelorix

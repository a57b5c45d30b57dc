#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Pelorix/calendar/EventRevealing.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"
#include "platform/Published.h"
#include "platform/Task.h"

namespace pelorix {

class ProductTelemetry;
class CalendarAutomating;

// What the popover shows when a reveal failed.
struct EventRevealAlert {
    std::string title;
    std::string message;
    // The button that opens the automation settings; none when there is nothing to recover.
    std::optional<std::string> recoveryActionTitle;

    friend bool operator==(const EventRevealAlert&, const EventRevealAlert&) = default;

    static EventRevealAlert forError(EventRevealError error);
};

// The revealer used when the event source cannot reveal events itself: it can only show the
// agenda day.
class SystemCalendarEventRevealer final : public EventRevealing {
public:
    explicit SystemCalendarEventRevealer(std::shared_ptr<CalendarAutomating> calendarAutomation)
        : calendarAutomation_(std::move(calendarAutomation)) {}

    platform::Task<void> openCalendar(CalendarInstant at) override;
    PreparedEventReveal prepareReveal(const EventRevealRequest& request) override;

private:
    std::shared_ptr<CalendarAutomating> calendarAutomation_;
};

// Reveals an agenda event in the calendar application, one reveal at a time: keeps the popover
// open while it runs, reports the outcome once, closes the popover on success and prepares the
// alert on failure. Main thread only; keep it alive until every operation it returned has ended
// (the popover owns it through a shared pointer).
class RevealInCalendarAction : public std::enable_shared_from_this<RevealInCalendarAction> {
public:
    struct Collaborators {
        std::shared_ptr<EventRevealing> eventRevealer;
        std::shared_ptr<ProductTelemetry> productTelemetry;
        std::function<void()> didReveal;
        std::function<void(bool)> setDismissalSuppressed;
        std::function<void()> prepareToPresentAlert;
        std::function<void(SystemSettingsDestination)> openSystemSettings;
    };
    using Operation = std::function<platform::Task<EventRevealOutcome>()>;

    static std::shared_ptr<RevealInCalendarAction> make(Collaborators collaborators);

    // None while a reveal runs; otherwise the operation that performs it (and throws
    // EventRevealFailure when it fails).
    std::optional<Operation> beginReveal(const std::string& eventID, CalendarInstant agendaDay);

    platform::Published<bool> isPerforming{false};
    platform::Published<std::optional<EventRevealAlert>> alert;

    // The alert's recovery button: clears the alert, then opens the automation settings.
    void recoverFromAlert();
    // "OK" or any other dismissal of the alert.
    void dismissAlert() { alert.set(std::nullopt); }

private:
    explicit RevealInCalendarAction(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}
    static platform::Task<EventRevealOutcome> run(std::shared_ptr<RevealInCalendarAction> self,
                                                  PreparedEventReveal prepared);
    EventRevealOutcome finishRevealed(EventRevealOutcome outcome);
    EventRevealError finishFailed(std::exception_ptr failure);

    Collaborators collaborators_;
};

}  // namespace pelorix

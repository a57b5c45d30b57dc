#pragma once

#include <memory>
#include <string>

#include "Pelorix/calendar/EventRevealValues.h"
#include "platform/Task.h"

namespace pelorix {

// Drives the calendar application: shows a day or an event and brings it forward.
class CalendarAutomating {
public:
    virtual ~CalendarAutomating() = default;
    // Never fails: a failed reveal falls back to opening the application plainly.
    virtual platform::Task<void> openCalendar(CalendarInstant at) = 0;
    // Throws EventRevealFailure.
    virtual platform::Task<EventRevealOutcome> reveal(CalendarRevealTarget target) = 0;
};

// Why a step of the calendar application's driver failed.
enum class CalendarAppFailureKind { notInstalled, notRunning, launchFailed, timedOut };

struct CalendarAppFailure {
    CalendarAppFailureKind kind;
};

// The calendar application's own steps; each may throw CalendarAppFailure.
class CalendarAppSending {
public:
    virtual ~CalendarAppSending() = default;
    // Starts the application without a window when it does not run.
    virtual platform::Task<void> launchCalendarIfNeeded() = 0;
    virtual platform::Task<void> ensureAutomationPermission() = 0;
    virtual platform::Task<void> showDate(CalendarInstant day) = 0;
    // Whether the application found the event.
    virtual platform::Task<bool> showEvent(std::string uid, std::string calendarIdentifier) = 0;
    virtual platform::Task<void> activateCalendar() = 0;
    // Brings the application forward, starting it when needed.
    virtual platform::Task<void> openCalendarApplication() = 0;
};

// The reveal logic over a sender: which steps in which order, what the outcome is, and the one
// place where every failure becomes an EventRevealError.
class SystemCalendarAutomation final : public CalendarAutomating {
public:
    explicit SystemCalendarAutomation(std::shared_ptr<CalendarAppSending> sender) : sender_(std::move(sender)) {}

    platform::Task<void> openCalendar(CalendarInstant at) override;
    platform::Task<EventRevealOutcome> reveal(CalendarRevealTarget target) override;

private:
    platform::Task<EventRevealOutcome> performReveal(CalendarRevealTarget target);

    std::shared_ptr<CalendarAppSending> sender_;
};

// The EventRevealError for a failure thrown by a reveal step.
EventRevealError revealErrorFor(std::exception_ptr failure);

}  // namespace pelorix

/*
 * Turns calendar requests into command lines and failed launches into CalendarAppFailure.
 * launchCalendarIfNeeded() starts the program as a service and polls for its bus name, while
 * showing a date or an event is a separate launch through run(). A normal return from run() means
 * that the launcher reported a launch, not that the program has shown anything yet.
 */
#include "Pelorix/calendar/GnomeCalendarSender.h"

#include <charconv>

#include "platform/Sleep.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;

// Pads on the left and never shortens: 7 at width 2 gives 07, and 2024 at width 4 stays as it is.
// The value should not be negative, since the zeros would go before the sign.
void appendPadded(std::string& text, int value, int width) {
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    int length = static_cast<int>(end - digits);
    text.append(static_cast<std::size_t>(width > length ? width - length : 0), '0');
    text.append(digits, end);
}

// Year 2025, month 3, day 9 gives 2025-03-09.
std::string isoDate(const LocalDate& date) {
    std::string text;
    appendPadded(text, date.year, 4);
    text.push_back('-');
    appendPadded(text, date.month, 2);
    text.push_back('-');
    appendPadded(text, date.day, 2);
    return text;
}

}  // namespace

// The calendar comes first in the text although it is the second parameter: uid 42 in calendar
// home gives home:42.
std::string GnomeCalendarSender::eventArgument(const std::string& uid, const std::string& calendarIdentifier) {
    return calendarIdentifier + ":" + uid;
}

void GnomeCalendarSender::run(const std::vector<std::string>& argv) {
    switch (launcher_->launch(argv)) {
    case platform::ApplicationLauncher::LaunchResult::launched:
        return;
    case platform::ApplicationLauncher::LaunchResult::notInstalled:
        throw CalendarAppFailure{CalendarAppFailureKind::notInstalled};
    case platform::ApplicationLauncher::LaunchResult::failed:
        break;
    }
    throw CalendarAppFailure{CalendarAppFailureKind::launchFailed};
}

platform::Task<void> GnomeCalendarSender::launchCalendarIfNeeded() {
    // The polling loop uses only this copy and static constants, so it does not touch the sender
    // after a sleep.
    std::shared_ptr<platform::ApplicationLauncher> launcher = launcher_;
    if (launcher->isBusNameOwned(busName)) {
        co_return;
    }
    run({program, "--gapplication-service"});
    constexpr auto step = 100ms;
    // The bound is inclusive, so the name is checked at 0, 100 and so on up to 10000 ms of counted
    // sleep, 101 times in all, before the timeout is thrown.
    for (auto waited = 0ms; waited <= launchTimeout; waited += step) {
        if (launcher->isBusNameOwned(busName)) {
            co_return;
        }
        co_await platform::sleepFor(step);
    }
    throw CalendarAppFailure{CalendarAppFailureKind::timedOut};
}

platform::Task<void> GnomeCalendarSender::ensureAutomationPermission() { co_return; }

platform::Task<void> GnomeCalendarSender::showDate(CalendarInstant day) {
    std::optional<LocalDate> date = days_->dateOf(day);
    // An instant without a local date raises the same failure as a failed launch, before anything
    // is started.
    if (!date) {
        throw CalendarAppFailure{CalendarAppFailureKind::launchFailed};
    }
    run({program, "--date", isoDate(*date)});
    co_return;
}

platform::Task<bool> GnomeCalendarSender::showEvent(std::string uid, std::string calendarIdentifier) {
    run({program, "--uuid", eventArgument(uid, calendarIdentifier)});
    // True says that the launch succeeded; whether the program found the event is not known here.
    co_return true;
}

platform::Task<void> GnomeCalendarSender::activateCalendar() {
    // Every command line above already presents the program's window; what is left to check
    // is that the program is still there.
    if (!launcher_->isBusNameOwned(busName)) {
        throw CalendarAppFailure{CalendarAppFailureKind::notRunning};
    }
    co_return;
}

platform::Task<void> GnomeCalendarSender::openCalendarApplication() {
    run({program});
    co_return;
}

}  // namespace pelorix

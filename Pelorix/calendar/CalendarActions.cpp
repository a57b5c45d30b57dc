/*
 * Runs the two calendar actions in the same order: do the work, record the usage if telemetry is
 * set, then call the callback if there is one.
 */
#include "Pelorix/calendar/CalendarActions.h"

#include "Pelorix/calendar/UrlComponents.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"

namespace pelorix {

platform::Task<void> OpenCalendarAction::perform(CalendarInstant day) {
    // The local copy keeps the revealer alive while the coroutine is suspended.
    std::shared_ptr<EventRevealing> revealer = eventRevealer_;
    co_await revealer->openCalendar(day);
    if (productTelemetry_) {
        productTelemetry_->record(ProductUsageSignal::calendarActionFinished(CalendarActionUsage::openCalendar()));
    }
    if (didOpen_) {
        didOpen_();
    }
}

bool SystemMeetingJoiner::join(const std::string& url) {
    std::optional<UrlComponents> components = UrlComponents::parse(url);
    std::string scheme = components ? components->scheme : std::string();
    // Schemes ignore case, so "HTTPS" must match too; only ASCII letters are changed, whatever the
    // locale.
    for (char& c : scheme) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // A URL that does not parse or has no host is refused, and so is every URL when no opener was
    // given.
    bool isHttps = components && components->host && !components->host->empty() && scheme == "https";
    return isHttps && openURL_ && openURL_(url);
}

bool JoinMeetingAction::join(const std::string& url) {
    bool joined = meetingJoiner_->join(url);
    if (productTelemetry_) {
        productTelemetry_->record(ProductUsageSignal::calendarActionFinished(CalendarActionUsage::joinMeeting(
            joined ? JoinMeetingUsageOutcome::success : JoinMeetingUsageOutcome::failure)));
    }
    if (joined && didJoin_) {
        didJoin_();
    }
    return joined;
}

}  // namespace pelorix

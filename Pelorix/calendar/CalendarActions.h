#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Pelorix/calendar/EventRevealing.h"
#include "platform/Task.h"

namespace pelorix {

class ProductTelemetry;

// Opens the calendar application on a day; never fails, so the usage is recorded and the
// popover closed whether or not the calendar came up. Main thread only.
class OpenCalendarAction {
public:
    OpenCalendarAction(std::shared_ptr<EventRevealing> eventRevealer, std::shared_ptr<ProductTelemetry> productTelemetry,
                       std::function<void()> didOpen)
        : eventRevealer_(std::move(eventRevealer)),
          productTelemetry_(std::move(productTelemetry)),
          didOpen_(std::move(didOpen)) {}

    // Keep the action alive until the task ends.
    platform::Task<void> perform(CalendarInstant day);

private:
    std::shared_ptr<EventRevealing> eventRevealer_;
    std::shared_ptr<ProductTelemetry> productTelemetry_;
    std::function<void()> didOpen_;
};

// Hands a meeting link to the desktop; true when it accepted to open it.
class MeetingJoining {
public:
    virtual ~MeetingJoining() = default;
    virtual bool join(const std::string& url) = 0;
};

// Opens meeting links with the desktop's URL opener. Only https links are handed over: a link
// comes from calendar data, which anyone who can send an invitation controls.
class SystemMeetingJoiner final : public MeetingJoining {
public:
    explicit SystemMeetingJoiner(std::function<bool(const std::string&)> openURL) : openURL_(std::move(openURL)) {}
    bool join(const std::string& url) override;

private:
    std::function<bool(const std::string&)> openURL_;
};

// Joins a meeting and reports the result once; closes the popover after a successful join.
class JoinMeetingAction {
public:
    JoinMeetingAction(std::shared_ptr<MeetingJoining> meetingJoiner, std::shared_ptr<ProductTelemetry> productTelemetry,
                      std::function<void()> didJoin)
        : meetingJoiner_(std::move(meetingJoiner)),
          productTelemetry_(std::move(productTelemetry)),
          didJoin_(std::move(didJoin)) {}

    bool join(const std::string& url);

private:
    std::shared_ptr<MeetingJoining> meetingJoiner_;
    std::shared_ptr<ProductTelemetry> productTelemetry_;
    std::function<void()> didJoin_;
};

}  // namespace pelorix

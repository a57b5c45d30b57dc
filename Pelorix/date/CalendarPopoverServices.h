#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Pelorix/world-clocks/CalendarSettings.h"

namespace pelorix {

class AppPreferences;
class EventProvider;
class EventRevealing;
class MeetingJoining;
class ProductTelemetry;

namespace platform {
class Logger;
class MainQueue;
class SystemTimeNotifier;
}  // namespace platform

// What every calendar popover of a run shares; each popover gets its own copy of the handles.
struct CalendarPopoverServices {
    std::shared_ptr<EventProvider> eventProvider;
    std::shared_ptr<EventRevealing> eventRevealer;
    std::shared_ptr<ProductTelemetry> productTelemetry;
    std::shared_ptr<AppPreferences> appPreferences;
    platform::MainQueue* mainQueue = nullptr;
    // Day, clock and zone changes; none means the popover follows none of them.
    platform::SystemTimeNotifier* systemTimeNotifier = nullptr;
    std::shared_ptr<MeetingJoining> meetingJoiner;
    // Opens one panel of the desktop's settings; true when it opened.
    std::function<bool(const std::string&)> openSettingsPanel;
    // Where failed reveals are written.
    std::shared_ptr<const platform::Logger> calendarAutomationLogger;
    // The user's calendar and locale as they are now.
    std::function<CalendarSettings()> calendar = CalendarSettings::current;
    std::function<LocaleSettings()> locale = LocaleSettings::current;
};

}  // namespace pelorix

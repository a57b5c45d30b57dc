#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Pelorix/calendar/CalendarAutomation.h"
#include "Pelorix/calendar/CalendarDays.h"
#include "platform/ApplicationLauncher.h"

namespace pelorix {

// The desktop's calendar program driven through its command line: `--date` shows a day,
// `--uuid` an event, and the program's bus name tells whether it runs. Launching by argument
// vector needs no permission, so the permission step always passes.
class GnomeCalendarSender final : public CalendarAppSending {
public:
    static constexpr const char* program = "gnome-calendar";
    static constexpr const char* busName = "org.gnome.Calendar";
    // How long a launched program may take to appear on the bus.
    static constexpr std::chrono::seconds launchTimeout{10};

    GnomeCalendarSender(std::shared_ptr<platform::ApplicationLauncher> launcher, std::shared_ptr<CalendarDays> days)
        : launcher_(std::move(launcher)), days_(std::move(days)) {}

    platform::Task<void> launchCalendarIfNeeded() override;
    platform::Task<void> ensureAutomationPermission() override;
    platform::Task<void> showDate(CalendarInstant day) override;
    platform::Task<bool> showEvent(std::string uid, std::string calendarIdentifier) override;
    platform::Task<void> activateCalendar() override;
    platform::Task<void> openCalendarApplication() override;

    // The program's name for an event: the calendar's identifier and the event's uid.
    static std::string eventArgument(const std::string& uid, const std::string& calendarIdentifier);

private:
    void run(const std::vector<std::string>& argv);

    std::shared_ptr<platform::ApplicationLauncher> launcher_;
    std::shared_ptr<CalendarDays> days_;
};

}  // namespace pelorix

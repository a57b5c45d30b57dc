/*
 * Builds the calendar automation from the inside out: the launcher and the local days go into the
 * GNOME sender, which the automation wraps.
 */
#include "Pelorix/calendar/SystemCalendar.h"

#include "Pelorix/calendar/GnomeCalendarSender.h"
#include "platform/qt/QtApplicationLauncher.h"

namespace pelorix {

std::shared_ptr<CalendarAutomating> makeSystemCalendarAutomation() {
    return std::make_shared<SystemCalendarAutomation>(std::make_shared<GnomeCalendarSender>(
        std::make_shared<platform::QtApplicationLauncher>(), std::make_shared<LocalCalendarDays>()));
}

}  // namespace pelorix

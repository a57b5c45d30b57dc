#pragma once

#include <memory>

#include "platform/Published.h"

class QDBusConnection;

namespace pelorix::platform {

class PortalSetting;

// Whether the desktop asks for less motion, from the settings portal: the "enable-animations"
// key of "org.gnome.desktop.interface" switched off means reduce motion. Read once without
// waiting, then followed as it changes; without a bus, a portal or the key, animations stay on.
// Views subscribe to `reduceMotion()` and settle at once when it turns true. Main thread.
class PortalReduceMotionSetting {
public:
    PortalReduceMotionSetting();  // the session bus
    explicit PortalReduceMotionSetting(const QDBusConnection& bus);
    ~PortalReduceMotionSetting();
    PortalReduceMotionSetting(const PortalReduceMotionSetting&) = delete;
    PortalReduceMotionSetting& operator=(const PortalReduceMotionSetting&) = delete;

    Published<bool>& reduceMotion() { return reduceMotion_; }
    // Whether the subscription to the portal's signal was made.
    bool isListening() const;

private:
    Published<bool> reduceMotion_{false};
    std::unique_ptr<PortalSetting> setting_;
};

}  // namespace pelorix::platform

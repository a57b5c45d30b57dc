#pragma once

#include <memory>

#include "platform/Published.h"

class QDBusConnection;

namespace pelorix::platform {

namespace detail {
class PortalSettingsReceiver;
}

// Whether the desktop asks for less motion, from the settings portal on the session bus
// (org.freedesktop.portal.Settings): the "enable-animations" key of "org.gnome.desktop.interface"
// switched off means reduce motion. It reads the key once without waiting and then follows the
// portal's SettingChanged signal. Without a bus, a portal or the key, animations stay on.
// Views subscribe to `reduceMotion()` and settle at once when it turns true. Main thread; its
// event loop delivers the replies and signals.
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
    friend class detail::PortalSettingsReceiver;
    Published<bool> reduceMotion_{false};
    std::unique_ptr<detail::PortalSettingsReceiver> receiver_;
};

}  // namespace pelorix::platform

#pragma once

#include <memory>

#include "platform/Published.h"

class QDBusConnection;

namespace pelorix::platform {

class PortalSetting;

// What the desktop asks of an application's appearance.
enum class ColorSchemePreference { noPreference, dark, light };

// The desktop's light or dark preference, from the settings portal: the "color-scheme" key of
// "org.freedesktop.appearance" (0 no preference, 1 dark, 2 light; any other number counts as no
// preference, as the portal asks). Read once without waiting, then followed as it changes; without
// a bus, a portal or the key it stays at no preference. Main thread.
class PortalColorSchemeSetting {
public:
    PortalColorSchemeSetting();  // the session bus
    explicit PortalColorSchemeSetting(const QDBusConnection& bus);
    ~PortalColorSchemeSetting();
    PortalColorSchemeSetting(const PortalColorSchemeSetting&) = delete;
    PortalColorSchemeSetting& operator=(const PortalColorSchemeSetting&) = delete;

    Published<ColorSchemePreference>& preference() { return preference_; }
    // Whether the subscription to the portal's signal was made.
    bool isListening() const;

private:
    Published<ColorSchemePreference> preference_{ColorSchemePreference::noPreference};
    std::unique_ptr<PortalSetting> setting_;
};

}  // namespace pelorix::platform

#pragma once

#include <functional>
#include <memory>

class QDBusConnection;
class QString;
class QVariant;

namespace pelorix::platform {

namespace detail {
class PortalSettingReceiver;
}

// One setting of the desktop's settings portal on the session bus
// (org.freedesktop.portal.Settings): read once without waiting, then followed through the portal's
// SettingChanged signal. `apply` gets each value as the portal sent it, without the variants that
// wrap it; an answer to the read that comes after a change was heard is older and dropped. Without
// a bus, a portal or the key, `apply` is never called. Main thread; its event loop delivers the
// replies and signals.
class PortalSetting {
public:
    PortalSetting(const QDBusConnection& bus, const QString& settingNamespace, const QString& key,
                  std::function<void(const QVariant&)> apply);
    ~PortalSetting();
    PortalSetting(const PortalSetting&) = delete;
    PortalSetting& operator=(const PortalSetting&) = delete;

    // Whether the subscription to the portal's signal was made.
    bool isListening() const;

private:
    std::unique_ptr<detail::PortalSettingReceiver> receiver_;
};

}  // namespace pelorix::platform

#include "platform/qt/PortalReduceMotionSetting.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include <optional>

namespace pelorix::platform {

namespace {
const char* const portalService = "org.freedesktop.portal.Desktop";
const char* const portalPath = "/org/freedesktop/portal/desktop";
const char* const settingsInterface = "org.freedesktop.portal.Settings";
const char* const interfaceNamespace = "org.gnome.desktop.interface";
const char* const animationsKey = "enable-animations";

// Read answers the value wrapped in one more variant than SettingChanged carries; both unwrap.
std::optional<bool> animationsEnabled(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    if (value.userType() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}
}  // namespace

namespace detail {

// Qt D-Bus delivers signals and replies only to QObjects.
class PortalSettingsReceiver : public QObject {
    Q_OBJECT
public:
    PortalSettingsReceiver(PortalReduceMotionSetting& owner, const QDBusConnection& bus) : owner_(owner), bus_(bus) {
        if (!bus_.isConnected()) return;
        listening_ = bus_.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                                  SLOT(settingChanged(QDBusMessage)));
        auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
        call << QString::fromLatin1(interfaceNamespace) << QString::fromLatin1(animationsKey);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            // A change heard meanwhile is newer than this answer; an error (no portal, no key)
            // leaves animations on.
            if (heardChange_ || reply.isError()) return;
            apply(reply.argumentAt<0>().variant());
        });
    }
    ~PortalSettingsReceiver() override {
        if (listening_) {
            bus_.disconnect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                            SLOT(settingChanged(QDBusMessage)));
        }
    }
    bool isListening() const { return listening_; }

public slots:
    // The whole message: its arguments are checked here, since any sender may emit the signal.
    void settingChanged(const QDBusMessage& message) {
        const auto arguments = message.arguments();
        if (arguments.size() != 3) return;
        if (arguments[0].toString() != QLatin1String(interfaceNamespace) ||
            arguments[1].toString() != QLatin1String(animationsKey)) {
            return;
        }
        heardChange_ = true;
        apply(arguments[2]);
    }

private:
    void apply(const QVariant& value) {
        const auto enabled = animationsEnabled(value);
        if (!enabled) return;
        const bool reduce = !*enabled;
        if (owner_.reduceMotion_.value() != reduce) owner_.reduceMotion_.set(reduce);
    }

    PortalReduceMotionSetting& owner_;
    QDBusConnection bus_;
    bool listening_ = false;
    bool heardChange_ = false;
};

}  // namespace detail

PortalReduceMotionSetting::PortalReduceMotionSetting() : PortalReduceMotionSetting(QDBusConnection::sessionBus()) {}

PortalReduceMotionSetting::PortalReduceMotionSetting(const QDBusConnection& bus)
    : receiver_(std::make_unique<detail::PortalSettingsReceiver>(*this, bus)) {}

PortalReduceMotionSetting::~PortalReduceMotionSetting() = default;

bool PortalReduceMotionSetting::isListening() const {
    return receiver_->isListening();
}

}  // namespace pelorix::platform

#include "PortalReduceMotionSetting.moc"

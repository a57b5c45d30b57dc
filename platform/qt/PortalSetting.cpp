#include "platform/qt/PortalSetting.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

namespace pelorix::platform {

namespace {
const char* const portalService = "org.freedesktop.portal.Desktop";
const char* const portalPath = "/org/freedesktop/portal/desktop";
const char* const settingsInterface = "org.freedesktop.portal.Settings";

// Read answers the value wrapped in one more variant than SettingChanged carries; both unwrap.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}
}  // namespace

namespace detail {

// Qt D-Bus delivers signals and replies only to QObjects.
class PortalSettingReceiver : public QObject {
    Q_OBJECT
public:
    PortalSettingReceiver(const QDBusConnection& bus, QString settingNamespace, QString key,
                          std::function<void(const QVariant&)> apply)
        : bus_(bus), namespace_(std::move(settingNamespace)), key_(std::move(key)), apply_(std::move(apply)) {
        if (!bus_.isConnected()) return;
        listening_ = bus_.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                                  SLOT(settingChanged(QDBusMessage)));
        auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
        call << namespace_ << key_;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            // A change heard meanwhile is newer than this answer; an error (no portal, no key)
            // leaves the setting as it is.
            if (heardChange_ || reply.isError()) return;
            apply_(unwrapped(reply.argumentAt<0>().variant()));
        });
    }
    ~PortalSettingReceiver() override {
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
        if (arguments[0].toString() != namespace_ || arguments[1].toString() != key_) return;
        heardChange_ = true;
        apply_(unwrapped(arguments[2]));
    }

private:
    QDBusConnection bus_;
    QString namespace_;
    QString key_;
    std::function<void(const QVariant&)> apply_;
    bool listening_ = false;
    bool heardChange_ = false;
};

}  // namespace detail

PortalSetting::PortalSetting(const QDBusConnection& bus, const QString& settingNamespace, const QString& key,
                             std::function<void(const QVariant&)> apply)
    : receiver_(std::make_unique<detail::PortalSettingReceiver>(bus, settingNamespace, key, std::move(apply))) {}

PortalSetting::~PortalSetting() = default;

bool PortalSetting::isListening() const { return receiver_->isListening(); }

}  // namespace pelorix::platform

#include "PortalSetting.moc"

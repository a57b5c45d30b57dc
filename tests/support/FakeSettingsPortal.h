#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// A private message bus, so a test never meets the desktop's own portal.
class PrivateBus {
public:
    PrivateBus() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        // Waits for the daemon to print its address; no assertion depends on how long it takes.
        if (!daemon_.waitForReadyRead(60'000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    std::vector<QString> names_;
};

// The settings portal's Read for the settings it is given; any other is not found. Register it
// on a connection of the private bus under the portal's path and service name.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    using Key = std::pair<QString, QString>;  // namespace, key
    explicit FakeSettingsPortal(std::map<Key, QVariant> values) : values_(std::move(values)) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Read")) return false;
        const auto arguments = message.arguments();
        const auto found = values_.find({arguments.value(0).toString(), arguments.value(1).toString()});
        if (found == values_.end()) {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such key"));
            return true;
        }
        // Read wraps the value in one variant more than the signal does.
        const QVariant inner = QVariant::fromValue(QDBusVariant(found->second));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

    // What the portal sends when a setting changes.
    static void emitChange(QDBusConnection& portal, const QString& settingNamespace, const QString& key,
                           const QVariant& value) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                 "SettingChanged");
        signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
        portal.send(signal);
    }

    // Serves this portal on `portal` under the desktop portal's path and name.
    bool serveOn(QDBusConnection& portal) {
        return portal.registerVirtualObject("/org/freedesktop/portal/desktop", this) &&
               portal.registerService("org.freedesktop.portal.Desktop");
    }

private:
    std::map<Key, QVariant> values_;
};

// A fake settings portal serving `values` on a private bus, with the Qt application its
// connections need when the test has none. Listeners connect through `listener()`.
class PortalOnPrivateBus {
public:
    explicit PortalOnPrivateBus(std::map<FakeSettingsPortal::Key, QVariant> values) : answers_(std::move(values)) {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) application_ = std::make_unique<QCoreApplication>(argc, argv);
        if (!bus_.isRunning()) return;
        portal_ = bus_.connect("pelorix-fake-portal");
        serving_ = answers_.serveOn(portal_);
    }

    bool isBusRunning() const { return bus_.isRunning(); }
    bool isServing() const { return serving_; }
    QDBusConnection listener() { return bus_.connect("pelorix-listener"); }
    void emitChange(const QString& settingNamespace, const QString& key, const QVariant& value) {
        FakeSettingsPortal::emitChange(portal_, settingNamespace, key, value);
    }

private:
    std::unique_ptr<QCoreApplication> application_;
    FakeSettingsPortal answers_;
    PrivateBus bus_;
    QDBusConnection portal_{QStringLiteral("pelorix-no-portal")};
    bool serving_ = false;
};

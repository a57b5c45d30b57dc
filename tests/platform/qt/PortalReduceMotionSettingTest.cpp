#include "platform/qt/PortalReduceMotionSetting.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtTest/QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace pelorix::platform;

namespace {

// A private message bus, so the test never meets the desktop's own portal.
class PrivateBus {
public:
    PrivateBus() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        // Waits for the daemon to print its address; no assertion depends on how long it takes.
        if (!daemon_.waitForReadyRead(10'000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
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

// The settings portal's Read, answering one value for the animations key (none: no such key).
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    explicit FakeSettingsPortal(std::optional<bool> animations) : animations_(animations) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Read")) return false;
        const auto arguments = message.arguments();
        if (!animations_ || arguments.value(1).toString() != QLatin1String("enable-animations")) {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such key"));
            return true;
        }
        // Read wraps the value in one variant more than the signal does.
        const QVariant inner = QVariant::fromValue(QDBusVariant(*animations_));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

private:
    std::optional<bool> animations_;
};

void emitAnimationsChanged(QDBusConnection& portal, const QString& space, bool enabled) {
    auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                             "SettingChanged");
    signal << space << QString("enable-animations") << QVariant::fromValue(QDBusVariant(enabled));
    portal.send(signal);
}

TEST(PortalReduceMotionSetting, WithoutABusAnimationsStayOn) {
    QDBusConnection nowhere("pelorix-no-session-bus");
    ASSERT_FALSE(nowhere.isConnected());
    PortalReduceMotionSetting setting(nowhere);
    EXPECT_FALSE(setting.isListening());
    EXPECT_FALSE(setting.reduceMotion().value());
}

TEST(PortalReduceMotionSetting, FollowsTheDesktopsAnimationsSwitch) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) application = std::make_unique<QCoreApplication>(argc, argv);
    PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";

    // Animations switched off on the desktop: reduce motion, read at start.
    auto portal = bus.connect("pelorix-fake-portal");
    FakeSettingsPortal answers(false);
    ASSERT_TRUE(portal.registerVirtualObject("/org/freedesktop/portal/desktop", &answers));
    ASSERT_TRUE(portal.registerService("org.freedesktop.portal.Desktop"));
    PortalReduceMotionSetting setting(bus.connect("pelorix-listener"));
    ASSERT_TRUE(setting.isListening());
    std::vector<bool> heard;
    auto subscription = setting.reduceMotion().subscribe([&](const bool& reduce) { heard.push_back(reduce); });
    // Waits for the portal's answer; no assertion depends on how long it takes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return setting.reduceMotion().value(); }, 10'000));

    // Switched back on, and a change of another namespace that must not count.
    emitAnimationsChanged(portal, "org.example.other", false);
    emitAnimationsChanged(portal, "org.gnome.desktop.interface", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !setting.reduceMotion().value(); }, 10'000));
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

}  // namespace

/*
 * Checks that logind's PrepareForSleep signal turns into sleep and wake callbacks, without
 * touching the real system bus. A private dbus-daemon carries two connections: one owns logind's
 * service name and emits the signals, the other belongs to the notifier. The test skips itself
 * when no such bus can be started.
 */
#include "platform/qt/LogindSleepNotifier.h"

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <string>
#include <vector>

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

TEST(LogindSleepNotifierTest, WithoutABusThereAreNoNotificationsAndNoFailure) {
    // No connection was ever opened under this name, so Qt hands back a disconnected one.
    QDBusConnection nowhere("pelorix-no-bus");
    ASSERT_FALSE(nowhere.isConnected());
    LogindSleepNotifier notifier(nowhere);
    EXPECT_FALSE(notifier.isListening());
}

// A private message bus with a stand-in for logind that emits PrepareForSleep.
class PrivateBus {
public:
    PrivateBus() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
            return;
        }
        // Staying in the foreground keeps the daemon a direct child, so the destructor's kill
        // reaches it. The printed address arrives on its standard output.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        // Waits for the daemon to print its address; no assertion depends on how long it takes.
        if (!daemon_.waitForReadyRead(60'000)) {
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Qt holds named connections in a process-wide registry, so they outlive the local handles
        // until they are dropped by name.
        QDBusConnection::disconnectFromBus("pelorix-fake-logind");
        QDBusConnection::disconnectFromBus("pelorix-listener");
        daemon_.kill();
        daemon_.waitForFinished();
    }
    // The address stays empty both when the program is missing and when it prints nothing in time.
    bool isRunning() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QString address_;
};

TEST(LogindSleepNotifierTest, PrepareForSleepBecomesWillSleepAndDidWake) {
    PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << "needs program dbus-daemon: no private bus started";
    }
    auto logind = bus.connect("pelorix-fake-logind");
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    LogindSleepNotifier notifier(bus.connect("pelorix-listener"));
    ASSERT_TRUE(notifier.isListening());

    QEventLoop loop;
    std::vector<std::string> heard;
    auto sleeping = notifier.onWillSleep([&] { heard.push_back("sleep"); });
    auto waking = notifier.onDidWake([&] {
        heard.push_back("wake");
        loop.quit();
    });
    // The signal's flag is true before sleep and false after waking, so this order plays one full
    // cycle.
    for (bool goingToSleep : {true, false}) {
        auto signal =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << goingToSleep;
        ASSERT_TRUE(logind.send(signal));
    }
    // If a signal is lost, the loop still ends and the comparison below fails instead of hanging.
    QTimer::singleShot(10s, &loop, [&] { loop.quit(); });  // guard against a lost signal only
    loop.exec();
    EXPECT_EQ(heard, (std::vector<std::string>{"sleep", "wake"}));
}

}  // namespace

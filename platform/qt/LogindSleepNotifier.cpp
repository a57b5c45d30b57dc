/*
 * Subscribes to logind's PrepareForSleep signal and passes it on as will-sleep or did-wake. The
 * receiver subscribes in its constructor and unsubscribes in its destructor; the notifier owns it,
 * so the subscription lasts as long as the notifier. The event loop calls the slot, which calls
 * back into the owner.
 */
#include "platform/qt/LogindSleepNotifier.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

namespace pelorix::platform {

namespace {
const char* const logindService = "org.freedesktop.login1";
const char* const logindPath = "/org/freedesktop/login1";
const char* const logindManager = "org.freedesktop.login1.Manager";
}  // namespace

namespace detail {

// Qt D-Bus delivers signals only to slots of a QObject.
class LogindSignalReceiver : public QObject {
    Q_OBJECT
public:
    LogindSignalReceiver(LogindSleepNotifier& owner, const QDBusConnection& bus) : owner_(owner), bus_(bus) {
        // On a bus without a connection the subscription is not tried and listening_ stays false,
        // which also makes the destructor skip the disconnect.
        listening_ = bus_.isConnected() && bus_.connect(logindService, logindPath, logindManager, "PrepareForSleep",
                                                        this, SLOT(prepareForSleep(bool)));
    }
    ~LogindSignalReceiver() override {
        if (listening_) {
            bus_.disconnect(logindService, logindPath, logindManager, "PrepareForSleep", this,
                            SLOT(prepareForSleep(bool)));
        }
    }
    bool isListening() const { return listening_; }

public slots:
    // Qt looks this slot up by its text at run time: renaming it without the SLOT strings still
    // compiles, but the subscription fails.
    void prepareForSleep(bool goingToSleep) {
        if (goingToSleep) {
            owner_.notifyWillSleep();
        } else {
            owner_.notifyDidWake();
        }
    }

private:
    LogindSleepNotifier& owner_;
    QDBusConnection bus_;
    bool listening_ = false;
};

}  // namespace detail

LogindSleepNotifier::LogindSleepNotifier() : LogindSleepNotifier(QDBusConnection::systemBus()) {}

LogindSleepNotifier::LogindSleepNotifier(const QDBusConnection& bus)
    : receiver_(std::make_unique<detail::LogindSignalReceiver>(*this, bus)) {}

LogindSleepNotifier::~LogindSleepNotifier() = default;

bool LogindSleepNotifier::isListening() const {
    return receiver_->isListening();
}

}  // namespace pelorix::platform

#include "LogindSleepNotifier.moc"

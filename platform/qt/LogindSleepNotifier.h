#pragma once

#include <memory>

#include "platform/SleepNotifier.h"

class QDBusConnection;

namespace pelorix::platform {

namespace detail {
class LogindSignalReceiver;
}

// Sleep and wake from systemd-logind: its Manager's PrepareForSleep(true) signal becomes
// will-sleep, PrepareForSleep(false) did-wake. Listens on the given bus (the system bus in the
// program, a private bus in tests); a bus that is not connected gives no notifications and no
// error. Lives on the main thread, whose event loop delivers the D-Bus signals.
class LogindSleepNotifier final : public SleepNotifier {
public:
    LogindSleepNotifier();  // the system bus
    explicit LogindSleepNotifier(const QDBusConnection& bus);
    ~LogindSleepNotifier() override;

    // Whether the subscription to logind's signal was made.
    bool isListening() const;

private:
    friend class detail::LogindSignalReceiver;
    std::unique_ptr<detail::LogindSignalReceiver> receiver_;
};

}  // namespace pelorix::platform

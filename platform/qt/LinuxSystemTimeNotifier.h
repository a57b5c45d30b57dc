#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/ClockStepFilter.h"
#include "platform/SystemTimeNotifier.h"

class QSocketNotifier;

namespace pelorix::platform {

// Day, clock and time-zone changes on Linux. One realtime timer is armed at the next local
// midnight with TFD_TIMER_CANCEL_ON_SET: it expires at midnight (a day change) and is cancelled
// by the kernel when the wall clock is set (a clock change, reported once the clock has moved by
// a second or more: see ClockStepFilter). An inotify watch on the
// configuration folder sees "localtime" or "timezone" replaced (a time-zone change); the zone
// refresh runs first, so that every observer already reads the new zone. Lives on the main
// thread, whose event loop reads both descriptors. A part that cannot be set up stays silent
// and is reported through error().
class LinuxSystemTimeNotifier final : public QObject, public SystemTimeNotifier {
public:
    struct Error {
        const char* call = "";
        int errnoValue = 0;
    };
    // Makes the process's and the calendar library's default zone follow the system again.
    using ZoneRefresh = std::function<void()>;

    // configurationDirectory: "/etc" in the program, a folder of their own in tests.
    explicit LinuxSystemTimeNotifier(ZoneRefresh refreshZone, std::filesystem::path configurationDirectory = "/etc",
                                     QObject* parent = nullptr);
    ~LinuxSystemTimeNotifier() override;
    LinuxSystemTimeNotifier(const LinuxSystemTimeNotifier&) = delete;
    LinuxSystemTimeNotifier& operator=(const LinuxSystemTimeNotifier&) = delete;

    const std::optional<Error>& error() const { return error_; }
    bool isWatchingZone() const { return inotify_ >= 0; }
    bool isWatchingClock() const { return timer_ >= 0; }

private:
    void armMidnightTimer();
    void timerReadable();
    void zoneFolderReadable();

    ZoneRefresh refreshZone_;
    ClockStepFilter clockSteps_;
    int timer_ = -1;
    int inotify_ = -1;
    QSocketNotifier* timerNotifier_ = nullptr;
    QSocketNotifier* zoneNotifier_ = nullptr;
    std::optional<Error> error_;
};

}  // namespace pelorix::platform

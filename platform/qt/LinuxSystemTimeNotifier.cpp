/*
 * Reports day changes, clock changes and time zone changes through Qt's event loop. A realtime
 * timer set to the next local midnight covers the first two, and an inotify watch on the
 * configuration folder covers the third. Each descriptor has a socket notifier that leads to its
 * handler, and both handlers set the timer anew before they notify, because either change moves
 * the next midnight. The two sources are set up independently, so one can work without the other.
 */
#include "platform/qt/LinuxSystemTimeNotifier.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

namespace pelorix::platform {

namespace {

// The next local midnight as a realtime instant, in the zone the process reads now.
std::time_t nextLocalMidnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // mktime normalises the date, so 31 January plus one becomes 32 January and then 1 February.
    local.tm_mday += 1;
    // Lets mktime work out whether daylight saving time applies at that midnight, which can differ
    // from now.
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    // A zone without a midnight on that day (or a broken zone) still gets a check within a day.
    return midnight > now ? midnight : now + 24 * 60 * 60;
}

// This difference stays nearly constant while both clocks run and jumps when the wall clock is
// set, so comparing two values shows the size of a step. It also grows by the time spent
// suspended, which the monotonic clock leaves out.
std::chrono::nanoseconds wallMinusMonotonic() {
    timespec wall{};
    timespec monotonic{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const auto asDuration = [](const timespec& at) {
        return std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec);
    };
    return asDuration(wall) - asDuration(monotonic);
}

bool namesZoneFile(std::string_view name) { return name == "localtime" || name == "timezone"; }

}  // namespace

LinuxSystemTimeNotifier::LinuxSystemTimeNotifier(ZoneRefresh refreshZone, std::filesystem::path configurationDirectory,
                                                 QObject* parent)
    : QObject(parent), refreshZone_(std::move(refreshZone)), clockSteps_(wallMinusMonotonic()) {
    timer_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0) {
        // Setup goes on to the zone watch after this failure; error_ holds only the latest
        // failure.
        error_ = Error{"timerfd_create", errno};
    } else {
        armMidnightTimer();
        timerNotifier_ = new QSocketNotifier(timer_, QSocketNotifier::Read, this);
        connect(timerNotifier_, &QSocketNotifier::activated, this, [this] { timerReadable(); });
    }

    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        error_ = Error{"inotify_init1", errno};
        return;
    }
    // The folder, not the files: tools replace /etc/localtime (a symbolic link) by renaming a new
    // one over it, which a watch on the old file would never see.
    constexpr std::uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;
    if (::inotify_add_watch(inotify_, configurationDirectory.c_str(), mask) < 0) {
        error_ = Error{"inotify_add_watch", errno};
        ::close(inotify_);
        inotify_ = -1;
        return;
    }
    zoneNotifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(zoneNotifier_, &QSocketNotifier::activated, this, [this] { zoneFolderReadable(); });
}

LinuxSystemTimeNotifier::~LinuxSystemTimeNotifier() {
    // The notifiers go before the descriptors are closed, so that none watches a closed or reused
    // number.
    delete timerNotifier_;
    delete zoneNotifier_;
    if (timer_ >= 0) ::close(timer_);
    if (inotify_ >= 0) ::close(inotify_);
}

void LinuxSystemTimeNotifier::armMidnightTimer() {
    itimerspec midnight{};
    midnight.it_value.tv_sec = nextLocalMidnight();
    // The absolute time follows the wall clock, and the cancel flag makes a pending read fail with
    // ECANCELED when that clock is set.
    if (::timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &midnight, nullptr) != 0) {
        error_ = Error{"timerfd_settime", errno};
    }
}

void LinuxSystemTimeNotifier::timerReadable() {
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(timer_, &expirations, sizeof expirations);
    // Nothing to read after all, so the armed timer is left as it is.
    if (got < 0 && errno == EAGAIN) return;
    // ECANCELED: the wall clock was set; a full read: midnight passed. Either way the next
    // midnight is new.
    const bool clockSet = got < 0 && errno == ECANCELED;
    armMidnightTimer();
    // A clock step that clockSteps_ does not count as a change is dropped here, after the timer
    // has been set again.
    if (clockSet && !clockSteps_.isChange(wallMinusMonotonic())) return;
    notify(clockSet ? SystemTimeChange::clockChanged : SystemTimeChange::dayChanged);
}

void LinuxSystemTimeNotifier::zoneFolderReadable() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool zoneChanged = false;
    // Reads until the queue is empty, so a burst of events for the zone files leads to one
    // notification.
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer.data(), buffer.size());
        if (got <= 0) break;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            // The name is padded with zero bytes, so its real length is measured. For "localtime"
            // with a len of 16, the view has 9 characters and the offset moves by 16 + 16 = 32
            // bytes.
            if (event->len > 0 && namesZoneFile(std::string_view(event->name, ::strnlen(event->name, event->len)))) {
                zoneChanged = true;
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (!zoneChanged) return;
    // The refresh comes first because the next midnight is computed in the zone the process uses.
    if (refreshZone_) refreshZone_();
    if (timer_ >= 0) armMidnightTimer();
    notify(SystemTimeChange::timeZoneChanged);
}

}  // namespace pelorix::platform

#include "platform/DeadlineWatchdog.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/AlternateSignalStack.h"

namespace pelorix::platform {

namespace {

itimerspec absoluteExpiry(std::optional<ContinuousInstant> at) {
    itimerspec expiry{};
    if (!at) return expiry;  // all zero disarms
    const auto ns = at->sinceBoot.count();
    // A zero value would disarm: an instant at or before the clock's start fires at once instead.
    if (ns <= 0) {
        expiry.it_value.tv_nsec = 1;
        return expiry;
    }
    expiry.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    expiry.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return expiry;
}

}  // namespace

std::unique_ptr<DeadlineWatchdog> DeadlineWatchdog::create(std::function<void()> onDue) {
    // The continuous clock is CLOCK_BOOTTIME, so the timer counts the same time as the deadlines.
    const int timer = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC);
    if (timer < 0) return nullptr;
    try {
        return std::unique_ptr<DeadlineWatchdog>(new DeadlineWatchdog(timer, std::move(onDue)));
    } catch (const std::system_error&) {
        return nullptr;  // no thread: the constructor has closed the descriptor
    }
}

DeadlineWatchdog::DeadlineWatchdog(int timer, std::function<void()> onDue) : timer_(timer), onDue_(std::move(onDue)) {
    try {
        thread_ = std::thread(withAlternateSignalStack([this] { watch(); }));
    } catch (...) {
        close(timer_);
        throw;
    }
}

DeadlineWatchdog::~DeadlineWatchdog() {
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        setTimer(ContinuousInstant{});  // fires at once: the thread wakes, sees the stop and leaves
    }
    thread_.join();
    close(timer_);
}

void DeadlineWatchdog::arm(std::optional<ContinuousInstant> at) {
    std::lock_guard lock(mutex_);
    if (at == armed_ || stopping_) return;
    setTimer(at);
}

void DeadlineWatchdog::setTimer(std::optional<ContinuousInstant> at) {
    const itimerspec expiry = absoluteExpiry(at);
    // Settings on a valid descriptor with a valid time cannot fail; should one, the watch stays as
    // it was, which at worst fires once for nothing.
    if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &expiry, nullptr) == 0) armed_ = at;
}

void DeadlineWatchdog::watch() {
    for (;;) {
        std::uint64_t expirations = 0;
        const ssize_t got = read(timer_, &expirations, sizeof expirations);
        if (stopping_) return;
        if (got != static_cast<ssize_t>(sizeof expirations)) {
            if (got < 0 && errno == EINTR) continue;
            return;  // the descriptor broke: the watch ends and the timer is never armed again
        }
        {
            // The timer is one-shot: it is no longer armed, whatever `onDue` arms next.
            std::lock_guard lock(mutex_);
            armed_.reset();
        }
        onDue_();
    }
}

}  // namespace pelorix::platform

#include "PelorixFanControlHelper/HelperEventLoop.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "PelorixFanControlHelper/HelperSystemError.h"

namespace pelorix::helper {
namespace {

sigset_t terminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void closeIfOpen(int fd) {
    if (fd >= 0) close(fd);
}

}  // namespace

void HelperEventLoop::blockTerminationSignal() {
    const sigset_t signals = terminationSignals();
    if (const int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
        throw HelperSystemError("pthread_sigmask", error);
    }
}

HelperEventLoop::HelperEventLoop(std::chrono::milliseconds tickInterval, std::function<void()> onTick,
                                 std::function<void()> onTermination)
    : onTick_(std::move(onTick)), onTermination_(std::move(onTermination)) {
    try {
        epollFD_ = checkedSystemCall(epoll_create1(EPOLL_CLOEXEC), "epoll_create1");
        wakeFD_ = checkedSystemCall(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
        // CLOCK_BOOTTIME, like the leases it sweeps, so a suspend counts towards their expiry.
        timerFD_ = checkedSystemCall(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK), "timerfd_create");
        const sigset_t signals = terminationSignals();
        signalFD_ = checkedSystemCall(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK), "signalfd");

        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(tickInterval);
        const timespec interval{static_cast<time_t>(seconds.count()),
                                static_cast<long>(std::chrono::nanoseconds(tickInterval - seconds).count())};
        const itimerspec schedule{interval, interval};
        checkedSystemCall(timerfd_settime(timerFD_, 0, &schedule, nullptr), "timerfd_settime");

        for (const int fd : {wakeFD_, timerFD_, signalFD_}) watchReadable(epollFD_, fd);
    } catch (...) {
        for (const int fd : {signalFD_, timerFD_, wakeFD_, epollFD_}) closeIfOpen(fd);
        throw;
    }
}

HelperEventLoop::~HelperEventLoop() {
    for (const int fd : {signalFD_, timerFD_, wakeFD_, epollFD_}) closeIfOpen(fd);
}

void HelperEventLoop::post(std::function<void()> work) {
    {
        std::lock_guard guard(queueLock_);
        queue_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    // The eventfd counter only saturates after 2^64 - 2 posts; a failed write cannot lose work
    // that is already queued, it could only delay it until the next timer tick.
    [[maybe_unused]] const auto written = write(wakeFD_, &one, sizeof one);
}

void HelperEventLoop::drain(int fd) {
    std::array<std::uint8_t, sizeof(signalfd_siginfo)> buffer{};
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
}

void HelperEventLoop::runPostedWork() {
    // One item at a time, so that a handler that stops the loop stops it before the next item.
    while (!stopped_) {
        std::function<void()> work;
        {
            std::lock_guard guard(queueLock_);
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

void HelperEventLoop::run() {
    std::array<epoll_event, 4> events{};
    while (!stopped_) {
        const int count = epoll_wait(epollFD_, events.data(), static_cast<int>(events.size()), -1);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw HelperSystemError("epoll_wait", errno);
        }
        for (int i = 0; i < count && !stopped_; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            drain(fd);
            if (fd == wakeFD_) {
                runPostedWork();
            } else if (fd == timerFD_) {
                onTick_();
            } else if (fd == signalFD_) {
                onTermination_();
            }
        }
    }
}

}  // namespace pelorix::helper

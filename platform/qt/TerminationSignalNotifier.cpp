/*
 * Carries SIGTERM and SIGINT from a signal handler to onSignal_ on the event loop through a pipe.
 * The constructor stores the write end, installs the handlers, then watches the read end; the
 * handler writes one byte and drain() reads it back. The destructor restores the handlers before
 * it clears the slot and closes the pipe.
 */
#include "platform/qt/TerminationSignalNotifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace pelorix::platform::qt {

namespace {

// The write end for the handler; -1 while no notifier is installed.
std::atomic<int> signalWriteEnd{-1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

extern "C" void forwardSignal(int signalNumber) {
    // write() may change errno while the interrupted code is about to read it, so the old value is
    // put back at the end.
    const int savedErrno = errno;
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe means a quit is already on its way; dropping this one loses nothing.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignalNotifier::TerminationSignalNotifier(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // The slot is taken. installed_ stays false, so destroying this instance leaves the first
    // one's handlers and slot alone.
    if (signalWriteEnd.load() >= 0) {
        error_ = Error{EBUSY};
        return;
    }
    // O_NONBLOCK keeps the handler from blocking on a full pipe and lets drain() end on an empty
    // one.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = Error{errno};
        return;
    }
    signalWriteEnd.store(pipe_[1]);

    struct sigaction action {};
    action.sa_handler = &forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &previousTerm) != 0 || ::sigaction(SIGINT, &action, &previousInt) != 0) {
        error_ = Error{errno};
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        signalWriteEnd.store(-1);
        return;
    }
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    installed_ = true;
}

TerminationSignalNotifier::~TerminationSignalNotifier() {
    if (installed_) {
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        ::sigaction(SIGINT, &previousInt, nullptr);
        signalWriteEnd.store(-1);
    }
    // The notifier goes first, so that the event loop never watches a closed descriptor.
    delete notifier_;
    for (int fd : pipe_) {
        if (fd >= 0) ::close(fd);
    }
}

void TerminationSignalNotifier::drain() {
    unsigned char byte = 0;
    while (::read(pipe_[0], &byte, 1) == 1) {
        if (onSignal_) onSignal_(byte);
    }
}

}  // namespace pelorix::platform::qt

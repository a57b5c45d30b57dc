#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace pelorix::platform::qt {

// Turns SIGTERM and SIGINT into a call on the main thread, so that they take the same deferred
// quit path as the Quit command instead of ending the process at once. The signal handler only
// writes the signal number into a pipe (async-signal-safe); the event loop reads it.
//
// One instance at a time: the handler needs the pipe in a process-wide slot, which it owns for
// its lifetime and hands back (restoring the previous handlers) when destroyed.
class TerminationSignalNotifier final : public QObject {
    Q_OBJECT

public:
    struct Error {
        int errnoValue = 0;
    };

    // Installs the handlers; on failure nothing is installed and `error()` tells why.
    explicit TerminationSignalNotifier(std::function<void(int signalNumber)> onSignal, QObject* parent = nullptr);
    ~TerminationSignalNotifier() override;

    bool isInstalled() const { return installed_; }
    const std::optional<Error>& error() const { return error_; }

private:
    void drain();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
    std::optional<Error> error_;
};

}  // namespace pelorix::platform::qt

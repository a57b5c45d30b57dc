#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelorix {

// Why the bandwidth tool could not be started. `code` is the errno of the failing call.
struct NettopLaunchError {
    int code = 0;
    std::string operation;

    friend bool operator==(const NettopLaunchError&, const NettopLaunchError&) = default;
};

// Runs the bandwidth tool as a child process.
class NettopProcessTransporting {
public:
    // Each chunk of the tool's standard output; an empty chunk means the output ended.
    using DataHandler = std::function<void(std::string_view chunk)>;
    // The process ended.
    using ExitHandler = std::function<void()>;

    virtual ~NettopProcessTransporting() = default;

    // Launches the tool; the handlers may be called on another thread. An error when it could
    // not be launched (nothing is left running then).
    virtual std::optional<NettopLaunchError> start(DataHandler onData, ExitHandler onExit) = 0;
    // Ends the process and releases its handles; never fails. No handler runs once it returned,
    // except one already running on the transport's own thread when it called stop().
    virtual void stop() = 0;
};

}  // namespace pelorix

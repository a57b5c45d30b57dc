#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Pelorix/readers/NettopProcessTransporting.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// Runs the bandwidth tool as "/usr/bin/stdbuf -oL <tool> <arguments>": standard input and error
// on /dev/null, standard output on a pipe read by a thread of the transport, the process's end
// watched through a pidfd. stdbuf makes the tool's output line-buffered, so each sample arrives
// as soon as it is printed.
//
// Stopping stops the watching thread at once, sends SIGTERM, and leaves the wait (up to 0.25 s,
// then SIGKILL and reaping) to `runTermination`, by default a thread of its own, so the caller
// (the main thread among them) never waits for the process.
class SystemNettopProcessTransport final : public NettopProcessTransporting {
public:
    using Environment = std::map<std::string, std::string>;
    using TerminationRunner = std::function<void(std::function<void()>)>;

    // `environment` none inherits the program's. `clock` times the stop's grace and must outlive
    // any stop still running on a termination thread (the system clock does).
    SystemNettopProcessTransport(std::string toolPath, std::vector<std::string> nettopArguments,
                                 std::optional<Environment> environment = std::nullopt,
                                 TerminationRunner runTermination = detachedThread(),
                                 const Clock& clock = SystemClock::shared());
    ~SystemNettopProcessTransport() override;

    // The installed tool beside the running program, with the arguments the reader needs: one
    // sample per second of bytes in and out per process, external interfaces only.
    static std::unique_ptr<SystemNettopProcessTransport> makeDefault();
    static std::string installedToolPath();
    static const std::vector<std::string>& defaultNettopArguments();
    static TerminationRunner detachedThread();

    std::optional<NettopLaunchError> start(DataHandler onData, ExitHandler onExit) override;
    void stop() override;

    static constexpr const char* stdbufPath = "/usr/bin/stdbuf";

private:
    struct Session;

    std::string toolPath_;
    std::vector<std::string> nettopArguments_;
    std::optional<Environment> environment_;
    TerminationRunner runTermination_;
    const Clock& clock_;
    std::shared_ptr<Session> session_;
    std::thread watcher_;
};

}  // namespace pelorix::platform

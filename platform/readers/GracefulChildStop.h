#pragma once

#include <chrono>

#include "platform/Clock.h"

namespace pelorix::platform {

// What stopping one child process does to it; the system form sends signals and waits on the
// process, tests give a scripted one.
class ChildProcessControl {
public:
    virtual ~ChildProcessControl() = default;
    // Reaps the child when it has ended.
    virtual bool hasExited() = 0;
    virtual void requestTermination() = 0;  // SIGTERM
    // Waits up to `at most`, or less when the child ends sooner.
    virtual void pause(ContinuousDuration atMost) = 0;
    // SIGKILL, then waits for the child to end and reaps it.
    virtual void killAndReap() = 0;
};

inline constexpr ContinuousDuration childTerminationGrace = std::chrono::milliseconds(250);
inline constexpr ContinuousDuration childExitPollInterval = std::chrono::milliseconds(10);

// Asks a running child to terminate, looks every 10 ms whether it has, and kills it once 0.25 s
// have passed on `clock` since the request.
void stopChildGracefully(ChildProcessControl& child, const Clock& clock);

}  // namespace pelorix::platform

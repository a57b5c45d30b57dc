#pragma once

#include <string>
#include <vector>

namespace pelorix::platform {

// Starts desktop programs with an argument vector (never through a shell) and asks whether a
// running program holds its name on the session bus.
class ApplicationLauncher {
public:
    enum class LaunchResult { launched, notInstalled, failed };

    virtual ~ApplicationLauncher() = default;
    // argv[0] is the program, looked up on PATH; the rest are its arguments, passed as they are.
    // The program runs on its own; nothing waits for it to end.
    virtual LaunchResult launch(const std::vector<std::string>& argv) = 0;
    virtual bool isBusNameOwned(const std::string& busName) = 0;
};

}  // namespace pelorix::platform

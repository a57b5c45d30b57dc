#pragma once

#include "platform/ApplicationLauncher.h"

namespace pelorix::platform {

// Launches detached processes (the child is not ours to reap) and reads bus names from the
// session bus; without a session bus no name is owned.
class QtApplicationLauncher final : public ApplicationLauncher {
public:
    LaunchResult launch(const std::vector<std::string>& argv) override;
    bool isBusNameOwned(const std::string& busName) override;
};

}  // namespace pelorix::platform

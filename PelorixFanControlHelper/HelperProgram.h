#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "PelorixFanControlHelper/LoginSessions.h"
#include "shared/smc/SMCTransport.h"

namespace pelorix::helper {

// What differs between builds of the helper: where its SMC comes from, which installed program
// it serves, who counts as sitting at the machine, and how long a client may stay silent.
struct HelperFlavour {
    smc::SMCOpener openSMC;
    std::string requiredClientExecutable;
    std::shared_ptr<const LoginSessions> sessions;
    std::chrono::milliseconds idleLimit;
};

// The helper's entry: the "--identity" and "--version" queries print to out and return 0 for
// any user; anything else runs the daemon, which returns 1 at once when not running as root
// and otherwise 0 once the service has ended. makeFlavour runs only in daemon mode, as root.
int runHelperProgram(std::span<const std::string> arguments, std::ostream& out,
                     const std::function<HelperFlavour()>& makeFlavour);

}  // namespace pelorix::helper

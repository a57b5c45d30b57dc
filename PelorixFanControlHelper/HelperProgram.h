#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "shared/smc/SMCTransport.h"

namespace pelorix::helper {

// What differs between builds of the helper: where its SMC comes from and which installed
// program it serves.
struct HelperFlavour {
    smc::SMCOpener openSMC;
    std::string requiredClientExecutable;
};

// The helper's entry: the "--identity" and "--version" queries print to out and return 0 for
// any user; anything else runs the daemon, which returns 1 at once when not running as root
// and otherwise 0 once the service has ended. makeFlavour runs only in daemon mode, as root.
int runHelperProgram(std::span<const std::string> arguments, std::ostream& out,
                     const std::function<HelperFlavour()>& makeFlavour);

}  // namespace pelorix::helper

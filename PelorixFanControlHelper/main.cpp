/*
 * Runs the helper on the real machine: the arguments after the program name go to the shared
 * program body, along with a recipe for the AppleSMC driver, logind sessions and idle limit.
 */
#include <iostream>
#include <string>
#include <vector>

#include "shared/smc/AppleSMCDriverTransport.h"
#include "PelorixFanControlHelper/FanControlService.h"
#include "PelorixFanControlHelper/HelperProgram.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A callable rather than a finished flavour, so the opener and the sessions object are created
    // only when runHelperProgram calls it.
    return pelorix::helper::runHelperProgram(arguments, std::cout, [] {
        return pelorix::helper::HelperFlavour{pelorix::smc::appleSMCDriverOpener(), PELORIX_INSTALLED_APPLICATION,
                                              std::make_shared<pelorix::helper::LogindLoginSessions>(),
                                              pelorix::helper::FanControlService::defaultIdleLimit};
    });
}

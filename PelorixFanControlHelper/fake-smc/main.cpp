// The helper built against the in-memory SMC, for the integration test of the program. It is
// its own executable so that nothing in the installed helper can select the fake.
#include <iostream>
#include <string>
#include <vector>

#include "PelorixFanControlHelper/HelperProgram.h"
#include "PelorixFanControlHelper/fake-smc/FakeSMCControlFile.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pelorix::helper::runHelperProgram(arguments, std::cout, pelorix::helper::fakeSMCFlavourFromEnvironment);
}

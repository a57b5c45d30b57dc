#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "PelorixFanControlHelper/HelperProgram.h"
#include "shared/smc/fake/FakeSMC.h"

namespace pelorix::helper {

// The environment variable naming the control file of the helper's test flavour.
inline constexpr const char* fakeSMCControlVariable = "PELORIX_FAKE_SMC_CONTROL";

// Drives a FakeSMC from outside the process, for the integration test of the helper program.
// The control file is a JSON object:
//   "requiredClient"      the executable a client must run (read once, at start)
//   "writeLog"            a file that gets one line per SMC write: "<key> <hex bytes>", prefixed
//                         with "refused " when the SMC refused it (read once)
//   "refuseWrites"        bool, re-read before every opening and exchange
//   "serviceUnavailable"  bool, re-read likewise
//   "activeSessionUsers"  the uids that count as having an active local session (read once;
//                         none when absent)
//   "idleLimitMilliseconds"  how long a served client may stay silent (read once; the installed
//                         helper's limit when absent)
// The fake machine has two fans with "flt " targets, both in manual mode.
struct FakeSMCControlFile {
    std::string path;
    std::string requiredClient;
    std::string writeLog;
    std::set<uid_t> activeSessionUsers;
    std::chrono::milliseconds idleLimit;

    // Throws std::runtime_error when the file cannot be read or lacks a field.
    static FakeSMCControlFile load(const std::string& path);
    void connect(smc::FakeSMC& smc) const;
};

// The flavour the test build of the helper runs with: the control file named by
// PELORIX_FAKE_SMC_CONTROL. Throws std::runtime_error when it is missing or unreadable.
HelperFlavour fakeSMCFlavourFromEnvironment();

}  // namespace pelorix::helper

#include "Pelorix/fan-control/FanControlMachineFacts.h"

#include "Pelorix/readers/UTF8Text.h"
#include "platform/OperatingSystemVersion.h"
#include "platform/Sha256.h"

namespace pelorix {

namespace {

// Keyed so that the identity cannot be matched against the machine identifier by anyone who sees
// both; the key only has to be fixed for this application, not secret.
constexpr std::string_view machineIdentityKey = "me.velkarin.Quarvel.FanControl.machine";

}  // namespace

std::optional<std::string> fanControlMachineID(const std::string& root) {
    auto machine = platform::machineIdentifier(root);
    if (!machine) return std::nullopt;
    return platform::hmacSha256Hex(machineIdentityKey, *machine);
}

std::optional<std::string> fanControlHardwareModel(const std::string& root) {
    auto model = platform::hardwareModelIdentifier(root);
    if (!model) return std::nullopt;
    return repairedUTF8(*model);
}

}  // namespace pelorix

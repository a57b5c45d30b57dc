#include "PelorixFanControlHelper/HelperCommandLine.h"

#include <map>

#include <nlohmann/json.hpp>

#include "shared/FanControlIdentity.h"

namespace pelorix::helper {

HelperCommand parseCommandLine(std::span<const std::string> arguments) {
    if (arguments.size() == 1 && arguments[0] == "--identity") return HelperCommand::identity;
    if (arguments.size() == 1 && arguments[0] == "--version") return HelperCommand::version;
    return HelperCommand::daemon;
}

std::string identityLine() {
    // A std::map keeps the keys sorted, which the compact dump preserves.
    const std::map<std::string, std::string> members{
        {"appRequirement", shared::appCodeRequirement()},
        {"edition", "shipped"},
        {"executable", std::string(shared::helperExecutableName)},
        {"helperRequirement", shared::helperCodeRequirement()},
        {"service", std::string(shared::helperServiceName)},
    };
    return nlohmann::json(members).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string versionLine() {
    return std::to_string(shared::fanControlProtocolVersion) + " " + std::to_string(shared::helperBuildNumber());
}

}  // namespace pelorix::helper

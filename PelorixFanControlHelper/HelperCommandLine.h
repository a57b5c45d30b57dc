#pragma once

#include <span>
#include <string>

namespace pelorix::helper {

enum class HelperCommand { identity, version, daemon };

// The whole argument list (without the program path) must match: exactly "--identity" or
// exactly "--version"; every other list, the empty one included, runs the daemon.
HelperCommand parseCommandLine(std::span<const std::string> arguments);

// One compact JSON object with sorted keys, without the newline.
std::string identityLine();
// "2 <build number>", without the newline.
std::string versionLine();

}  // namespace pelorix::helper

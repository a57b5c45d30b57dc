#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorix::shared {

// Identity constants both programs agree on. The requirement texts have no Linux meaning; they
// are kept as data for the helper's "--identity" query, while the real peer checks live in
// PeerCredentials.h.
inline constexpr std::string_view applicationIdentifier = "me.velkarin.Quarvel";
inline constexpr std::string_view helperServiceName = "me.velkarin.Quarvel.FanControlHelper";
inline constexpr std::string_view helperExecutableName = "PelorixFanControlHelper";
inline constexpr std::string_view signingTeamIdentifier = "K4TQ7ZBN2W";
inline constexpr std::int64_t fanControlProtocolVersion = 2;

// The helper's build number as it is stamped into the program; parsed by helperBuildNumber().
inline constexpr std::string_view helperBuildVersionText = "202611080733";

// The Unix socket the helper serves, named after the service so that the systemd socket unit,
// the helper's own fallback bind and the application all agree.
std::string helperSocketPath();

// "anchor apple generic and identifier "<identifier>" and certificate leaf[subject.OU] = "<team>"".
std::string codeRequirement(std::string_view identifier);
std::string appCodeRequirement();
std::string helperCodeRequirement();

// A signed decimal integer that fits in 64 bits (optional '+' or '-', then one or more digits,
// nothing else) gives its value; anything else gives -1.
std::int64_t parseBuildNumber(std::string_view text);
std::int64_t helperBuildNumber();

}  // namespace pelorix::shared

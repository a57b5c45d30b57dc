#include "shared/FanControlIdentity.h"

#include <charconv>

namespace pelorix::shared {

std::string helperSocketPath() {
    return "/run/" + std::string(helperServiceName) + ".sock";
}

std::string codeRequirement(std::string_view identifier) {
    std::string text = "anchor apple generic and identifier \"";
    text += identifier;
    text += "\" and certificate leaf[subject.OU] = \"";
    text += signingTeamIdentifier;
    text += "\"";
    return text;
}

std::string appCodeRequirement() {
    return codeRequirement(applicationIdentifier);
}

std::string helperCodeRequirement() {
    return codeRequirement(helperServiceName);
}

std::int64_t parseBuildNumber(std::string_view text) {
    constexpr std::int64_t unknown = -1;
    // from_chars accepts a leading '-' but not a '+', so the plus sign is taken off here; what
    // follows it must then be a digit, or "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return unknown;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc{} || end != text.data() + text.size()) return unknown;
    return value;
}

std::int64_t helperBuildNumber() {
    return parseBuildNumber(helperBuildVersionText);
}

}  // namespace pelorix::shared

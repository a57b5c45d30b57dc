#include "platform/RegionFormat.h"

#include <cstdlib>

namespace pelorix::platform {

std::string regionFormatLocaleName(const EnvironmentVariable& environment) {
    std::string name;
    for (std::string_view variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        if (auto value = environment(variable); value && !value->empty()) {
            name = *value;
            break;
        }
    }
    if (name == "C" || name == "POSIX" || name.starts_with("C.")) return "en_US_POSIX";
    // language[_territory][.codeset][@modifier]: the codeset says nothing about the format.
    const auto codeset = name.find('.');
    if (codeset != std::string::npos) {
        const auto modifier = name.find('@', codeset);
        name.erase(codeset, modifier == std::string::npos ? std::string::npos : modifier - codeset);
    }
    return name;
}

std::string currentRegionFormatLocaleName() {
    return regionFormatLocaleName([](std::string_view variable) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(variable).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

}  // namespace pelorix::platform

#include "Pelorix/cpu-gpu/PerformanceStateNames.h"

#include <cctype>
#include <string>

namespace pelorix {

bool isIdlePerformanceStateName(std::string_view name) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
    while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "IDLE" || upper == "DOWN" || upper == "OFF";
}

}  // namespace pelorix

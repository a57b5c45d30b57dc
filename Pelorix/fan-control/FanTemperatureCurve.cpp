#include "Pelorix/fan-control/FanTemperatureCurve.h"

#include <cmath>
#include <string_view>

namespace pelorix {

namespace {

// White space and line breaks as the C locale knows them, plus the Unicode no-break and line
// separators that a pasted identifier may carry.
bool isBlank(std::string_view text) {
    constexpr std::string_view asciiSpaces = " \t\n\v\f\r";
    constexpr std::string_view unicodeSpaces[] = {"\u0085", "\u00A0", "\u2028", "\u2029", "\u3000"};
    while (!text.empty()) {
        if (asciiSpaces.find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
            continue;
        }
        bool matched = false;
        for (auto space : unicodeSpaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

}  // namespace

bool FanTemperatureCurve::isValid() const {
    if (isBlank(sourceID)) return false;
    if (!std::isfinite(startTemperature) || !std::isfinite(fullSpeedTemperature)) return false;
    return 0 <= startTemperature && startTemperature < fullSpeedTemperature && fullSpeedTemperature < 150;
}

}  // namespace pelorix

/*
 * Both functions format through std::to_chars, which ignores the locale, after giving non-finite
 * values fixed words.
 */
#include "Pelorix/sensors/SensorNumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pelorix {

std::string fixedDecimalText(double value, int places) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign,
    // the point and 89 decimals.
    std::array<char, 400> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, places);
    return std::string(buffer.data(), result.ptr);
}

std::string shortestDecimalText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    std::array<char, 400> buffer{};
    const double magnitude = std::fabs(value);
    // Zero is kept out of the exponent branch, so it reads "0.0".
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
        return std::string(buffer.data(), result.ptr);
    }
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    // 45 comes out as "45" and becomes "45.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace pelorix

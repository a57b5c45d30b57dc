#include "Pelorix/modules/ByteRateTexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace pelorix {
namespace {

struct ByteRateUnit {
    double divisor;
    const char* text;
};

constexpr std::array<ByteRateUnit, 4> units{{{1, "B/s"}, {1e3, "KB/s"}, {1e6, "MB/s"}, {1e9, "GB/s"}}};
constexpr std::size_t largestUnit = units.size() - 1;

// NaN falls through every comparison to bytes.
std::size_t unitIndex(double bytesPerSecond) {
    if (bytesPerSecond >= 1e9) return 3;
    if (bytesPerSecond >= 1e6) return 2;
    if (bytesPerSecond >= 1e3) return 1;
    return 0;
}

int decimalExponent(double positive) { return static_cast<int>(std::floor(std::log10(positive))); }

// Three significant digits, halves away from zero. The scale is taken in long double so that the
// smallest subnormal rates, which need more than 308 decimal places, still round.
double roundedToThreeSignificantDigits(double positive) {
    const int places = 2 - decimalExponent(positive);
    const long double scale = std::pow(10.0L, places);
    return static_cast<double>(std::round(static_cast<long double>(positive) * scale) / scale);
}

// A decimal number without exponent or grouping; the value was already rounded to three
// significant digits, so printing that many and trimming zeros restores its shortest form.
std::string decimalText(double value) {
    if (value == 0) return "0";
    const int places = std::max(0, 2 - decimalExponent(value));
    std::array<char, 400> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, places);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string integerText(double wholeNumber) {
    std::array<char, 32> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<long long>(wholeNumber));
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

ByteRateText formatByteRate(double bytesPerSecond) {
    if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond)) return {"0", units[0].text};
    std::size_t unit = unitIndex(bytesPerSecond);
    double value = roundedToThreeSignificantDigits(bytesPerSecond / units[unit].divisor);
    if (unit != largestUnit && value >= 1000) {
        ++unit;
        value = roundedToThreeSignificantDigits(bytesPerSecond / units[unit].divisor);
    }
    if (unit == largestUnit) value = std::min(value, 999.0);
    return {decimalText(value), units[unit].text};
}

std::string formatWholeByteRate(double bytesPerSecond) {
    std::size_t unit = unitIndex(bytesPerSecond);
    const double base = (unit >= 1 || bytesPerSecond >= 0) ? bytesPerSecond : 0;
    double whole = std::round(base / units[unit].divisor);
    if (!(bytesPerSecond >= 1e9) && whole >= 1000) {
        ++unit;
        whole = std::round(std::max(bytesPerSecond, 0.0) / units[unit].divisor);
    }
    if (unit == largestUnit) whole = std::min(whole, 999.0);
    return integerText(whole) + " " + units[unit].text;
}

}  // namespace pelorix

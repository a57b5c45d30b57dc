#include "Pelorix/readers/MemoryByteTexts.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pelorix {

namespace {

struct Unit {
    std::uint64_t divisor;
    const char* text;
    const char* spoken;
    int fractionDigits;
};

constexpr std::array<Unit, 5> units{{{1, "bytes", "bytes", 0},
                                     {1024, "KB", "kilobytes", 1},
                                     {1024ULL * 1024, "MB", "megabytes", 1},
                                     {1024ULL * 1024 * 1024, "GB", "gigabytes", 2},
                                     {1024ULL * 1024 * 1024 * 1024, "TB", "terabytes", 2}}};

double roundedValue(std::uint64_t bytes, const Unit& unit) {
    const double scale = std::pow(10.0, unit.fractionDigits);
    // std::round rounds halves away from zero.
    return std::round(static_cast<double>(bytes) / static_cast<double>(unit.divisor) * scale) / scale;
}

}  // namespace

MemoryByteText formatMemoryBytes(std::uint64_t bytes) {
    std::size_t row = 0;
    while (row + 1 < units.size() && bytes >= units[row + 1].divisor) ++row;
    double value = roundedValue(bytes, units[row]);
    if (row + 1 < units.size() && value >= 1024) value = roundedValue(bytes, units[++row]);

    const Unit& unit = units[row];
    char digits[64];
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, unit.fractionDigits);
    return {std::string(digits, end), unit.divisor, unit.text, unit.spoken, unit.fractionDigits};
}

MemoryByteTexts memoryByteTexts(std::uint64_t bytes) {
    if (bytes == 1) return {"1", "byte", "1 byte", "1 byte"};
    auto text = formatMemoryBytes(bytes);
    return {text.numberText, text.unitText, text.numberText + " " + text.unitText,
            text.numberText + " " + text.spokenUnitText};
}

}  // namespace pelorix

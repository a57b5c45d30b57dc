/*
 * Picks a decimal unit for a byte count, rounds to that unit's digits and writes the number
 * without a locale. The written and spoken texts both go through formatted, so they agree on
 * number and unit.
 */
#include "Pelorix/memory-disk-battery/DiskSpaceValueFormatter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pelorix::DiskSpaceValueFormatter {

namespace {

struct Unit {
    double divisor;
    const char* suffix;
    const char* singularSpokenSuffix;
    const char* pluralSpokenSuffix;
    int fractionDigits;
};

// The row index is the unitRow handed out in Formatted, and rowFor returns these positions as
// plain numbers, so the order must not change.
constexpr std::array<Unit, 7> units{{{1, "bytes", "byte", "bytes", 0},
                                     {1e3, "KB", "kilobyte", "kilobytes", 0},
                                     {1e6, "MB", "megabyte", "megabytes", 1},
                                     {1e9, "GB", "gigabyte", "gigabytes", 2},
                                     {1e12, "TB", "terabyte", "terabytes", 2},
                                     {1e15, "PB", "petabyte", "petabytes", 2},
                                     {1e18, "EB", "exabyte", "exabytes", 2}}};

double rounded(double value, const Unit& unit) {
    const double scale = std::pow(10.0, unit.fractionDigits);
    return std::round(value / unit.divisor * scale) / scale;  // halves away from zero
}

std::size_t rowFor(std::uint64_t bytes) {
    // Compared as a double, so the few counts just under 1e18 that convert to 1e18 already take
    // the exabyte row.
    if (static_cast<double>(bytes) >= 1e18) return 6;
    if (bytes > 999'999'999'999'999ULL) return 5;
    if (bytes > 999'999'999'999ULL) return 4;
    if (bytes > 999'999'999ULL) return 3;
    if (bytes > 999'999ULL) return 2;
    if (bytes >= 1000) return 1;
    return 0;
}

// At most `digits` fraction digits, without trailing zeros or a trailing point.
std::string numberText(double value, int digits) {
    // formatted passes values below 1000 with at most two fraction digits, six characters at the
    // longest.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    std::string text(buffer, end);
    // Without the test for a point, a whole number such as "100" would lose its zeros and read
    // "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

Formatted formatted(std::uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    std::size_t row = rowFor(bytes);
    double result = rounded(value, units[row]);
    // Rounding can reach 1000 of a unit, which belongs to the next one: 999,999 bytes round to
    // 1000 KB, so they are rounded again as megabytes and read "1 MB". The second rounding starts
    // from the byte count, not from the rounded figure.
    if (!(value >= 1e18) && result >= 1000 && row + 1 < units.size()) result = rounded(value, units[++row]);
    return {numberText(result, units[row].fractionDigits), static_cast<int>(row)};
}

std::string text(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    const auto f = formatted(bytes);
    return f.numberText + " " + units[static_cast<std::size_t>(f.unitRow)].suffix;
}

std::string spokenText(std::uint64_t bytes) {
    const auto f = formatted(bytes);
    const Unit& unit = units[static_cast<std::size_t>(f.unitRow)];
    // Decided by the rounded text, not the count: 1,040,000 bytes read "1" and so take "megabyte".
    return f.numberText + " " + (f.numberText == "1" ? unit.singularSpokenSuffix : unit.pluralSpokenSuffix);
}

}  // namespace pelorix::DiskSpaceValueFormatter

#pragma once

#include <string>

namespace pelorix {

// Texts of rates in bytes per second, in decimal units ("B/s", "KB/s", "MB/s", "GB/s"), the same
// in every status item, popover, tooltip and accessibility label. Pure and locale-independent.

struct ByteRateText {
    std::string value;  // three significant digits at most, no trailing fractional zeros
    std::string unit;
    friend bool operator==(const ByteRateText&, const ByteRateText&) = default;
};

// A value and a unit shown apart (large and small type). Zero, negative and non-finite rates give
// "0" "B/s"; the largest text is "999" "GB/s".
ByteRateText formatByteRate(double bytesPerSecond);

// One text, a whole number, a space and the unit ("2 KB/s"), for tooltips and accessibility
// labels. Negative rates and NaN give "0 B/s"; positive infinity "999 GB/s".
std::string formatWholeByteRate(double bytesPerSecond);

}  // namespace pelorix

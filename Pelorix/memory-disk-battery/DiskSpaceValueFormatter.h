#pragma once

#include <cstdint>
#include <string>

namespace pelorix {

// Byte counts of disk space in decimal units (1 KB = 1,000 bytes), locale-independent, with
// trailing zeros dropped: "1 KB", "1.5 GB", "18.45 EB". Pure.
namespace DiskSpaceValueFormatter {

struct Formatted {
    std::string numberText;
    int unitRow = 0;  // 0 bytes … 6 exabytes
    friend bool operator==(const Formatted&, const Formatted&) = default;
};

Formatted formatted(std::uint64_t bytes);
// "1 byte" for exactly one byte, else the number and the unit ("1.5 GB").
std::string text(std::uint64_t bytes);
// The number and the spoken unit, singular when the number reads "1" ("1 kilobyte").
std::string spokenText(std::uint64_t bytes);

}  // namespace DiskSpaceValueFormatter

}  // namespace pelorix

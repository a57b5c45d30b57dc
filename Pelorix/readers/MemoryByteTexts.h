#pragma once

#include <cstdint>
#include <string>

namespace pelorix {

// A byte count in binary units (1 KB = 1,024 bytes): "512 bytes", "1.5 KB", "5.29 GB".
struct MemoryByteText {
    std::string numberText;  // locale-independent, exactly `fractionDigits` digits after the point
    std::uint64_t divisor = 1;
    std::string unitText;        // "bytes", "KB", "MB", "GB", "TB"
    std::string spokenUnitText;  // "bytes", "kilobytes", …
    int fractionDigits = 0;

    friend bool operator==(const MemoryByteText&, const MemoryByteText&) = default;
};

// The one memory byte formatter of every memory text. Pure, any thread. A value that rounds up
// to 1,024 of its unit is written in the next unit (1,048,575 bytes give 1.0 MB).
MemoryByteText formatMemoryBytes(std::uint64_t bytes);

// How every memory text writes a byte count: the formatter's number and unit, except that
// exactly one byte reads "1 byte". Display "5.29 GB", spoken "5.29 gigabytes".
struct MemoryByteTexts {
    std::string numberText;
    std::string unitText;
    std::string displayText;
    std::string spokenText;

    friend bool operator==(const MemoryByteTexts&, const MemoryByteTexts&) = default;
};

MemoryByteTexts memoryByteTexts(std::uint64_t bytes);

}  // namespace pelorix

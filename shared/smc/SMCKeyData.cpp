/*
 * Converts between the SMC's byte forms and C++ values, keeping no state. Names of keys and types
 * fold into 32-bit codes and back. Integer and fixed-point values are read most significant byte
 * first through one helper, while "flt " has its own little-endian pair.
 */
#include "shared/smc/SMCKeyData.h"

#include <bit>

namespace pelorix::smc {
namespace {

// The caller must have checked that count bytes are there. A count above 4 would shift the leading
// bytes out.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

std::uint32_t fourCharacterCode(std::string_view text) {
    std::uint32_t code = 0;
    // Without the cast a negative char would be sign-extended and overwrite the characters already
    // folded in.
    for (const char c : text.substr(0, 4)) code = (code << 8) | static_cast<std::uint8_t>(c);
    return code;
}

std::string fourCharacterString(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(code >> shift);
        if (byte > 0x7F) return {};
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::optional<double> decodeSMCValue(std::span<const std::uint8_t> bytes, std::string_view type) {
    const auto needs = [&](std::size_t count) { return bytes.size() >= count; };
    if (type == "ui8 " && needs(1)) return bytes[0];
    if (type == "ui16" && needs(2)) return bigEndian(bytes, 2);
    if (type == "ui32" && needs(4)) return bigEndian(bytes, 4);
    if (type == "sp78" && needs(2)) {
        // The pattern must become signed before it is scaled by 1/256: 0xFF80 gives -0.5, not
        // 255.5.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bigEndian(bytes, 2))) * 0.00390625;
    }
    if (type == "fpe2" && needs(2)) return bigEndian(bytes, 2) * 0.25;
    if (type == "flt " && needs(4)) return floatFromLittleEndian(bytes);
    return std::nullopt;
}

std::array<std::uint8_t, 4> littleEndianFloatBytes(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

float floatFromLittleEndian(std::span<const std::uint8_t> bytes) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return std::bit_cast<float>(bits);
}

std::array<std::uint8_t, 2> fpe2Bytes(std::uint16_t value) {
    // Splits value * 4 into two bytes: 2000 becomes 8000, or 0x1F40, sent as 0x1F then 0x40.
    return {static_cast<std::uint8_t>(value >> 6), static_cast<std::uint8_t>(value << 2)};
}

}  // namespace pelorix::smc

/*
 * Makes 16-byte identifiers and converts them to and from hyphenated text, with the bytes in the
 * same order as the digits, so that parsing what `string()` wrote gives back an equal value.
 */
#include "platform/Uuid.h"

#include <random>

namespace pelorix::platform {

namespace {

constexpr bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

// '0' yields a present zero, so callers must test for presence and not for the value: 'b' gives
// 11, 'g' none.
std::optional<std::uint8_t> hexValue(char character) {
    if (character >= '0' && character <= '9') return std::uint8_t(character - '0');
    if (character >= 'a' && character <= 'f') return std::uint8_t(character - 'a' + 10);
    if (character >= 'A' && character <= 'F') return std::uint8_t(character - 'A' + 10);
    return std::nullopt;
}

}  // namespace

Uuid Uuid::random() {
    // random_device reads the kernel's random source; one per call keeps no global state.
    std::random_device source;
    Uuid uuid;
    for (std::size_t index = 0; index < uuid.bytes.size(); index += 4) {
        auto word = source();
        for (std::size_t offset = 0; offset < 4; ++offset) uuid.bytes[index + offset] = std::uint8_t(word >> (8 * offset));
    }
    // Must follow the fill, which would overwrite these bits: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in byte 8.
    uuid.bytes[6] = std::uint8_t((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
    uuid.bytes[8] = std::uint8_t((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    // The length check keeps `index + 1` in range: each group between hyphens has an even number
    // of digits, so the last pair starts at 34, and the 32 digits fill exactly 16 bytes.
    for (std::size_t index = 0; index < text.size();) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') return std::nullopt;
            ++index;
            continue;
        }
        auto high = hexValue(text[index]);
        auto low = hexValue(text[index + 1]);
        if (!high || !low || isHyphenPosition(index + 1)) return std::nullopt;
        uuid.bytes[byte++] = std::uint8_t((*high << 4) | *low);
        index += 2;
    }
    return uuid;
}

std::string Uuid::string() const {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Counted in bytes, not characters: four bytes make the first eight digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 0x0F];
    }
    return text;
}

}  // namespace pelorix::platform

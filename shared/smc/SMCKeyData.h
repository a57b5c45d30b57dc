#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelorix::smc {

// The 80-byte record exchanged with the SMC, in the machine's native byte order. The layout is
// fixed by the SMC interface, so every offset is pinned below.
struct SMCVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t build = 0;
    std::uint8_t reserved = 0;
    std::uint16_t release = 0;
};

struct SMCPowerLimit {
    std::uint16_t version = 0;
    std::uint16_t length = 0;
    std::uint32_t cpu = 0;
    std::uint32_t gpu = 0;
    std::uint32_t memory = 0;
};

// Nine bytes without a tail: the record continues right after the attributes byte.
struct __attribute__((packed)) SMCKeyInfo {
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0;
    std::uint8_t attributes = 0;
};

enum class SMCCommand : std::uint8_t {
    readValue = 5,
    writeValue = 6,
    readKeyInfo = 9,
};

// The SMC's own verdicts, in a reply's result byte (0 means success).
inline constexpr std::uint8_t smcResultKeyNotFound = 0x84;
inline constexpr std::uint8_t smcResultRefused = 0x85;

inline constexpr std::size_t smcValueCapacity = 32;

// Fans 0 to 9: the keys name a fan with one digit ("F0Md" ... "F9Tg").
inline constexpr int smcMaximumFanCount = 10;

struct SMCKeyData {
    std::uint32_t key = 0;
    SMCVersion version;
    SMCPowerLimit powerLimit;
    SMCKeyInfo keyInfo;
    std::uint16_t padding = 0;
    std::uint8_t result = 0;
    std::uint8_t status = 0;
    std::uint8_t data8 = 0;
    std::uint32_t data32 = 0;
    std::array<std::uint8_t, smcValueCapacity> bytes{};
};

static_assert(std::is_standard_layout_v<SMCKeyData>);
static_assert(sizeof(SMCKeyData) == 80);
static_assert(offsetof(SMCKeyData, version) == 4);
static_assert(offsetof(SMCKeyData, powerLimit) == 12);
static_assert(offsetof(SMCKeyData, keyInfo) == 28);
static_assert(sizeof(SMCKeyInfo) == 9);
static_assert(offsetof(SMCKeyData, padding) == 38);
static_assert(offsetof(SMCKeyData, result) == 40);
static_assert(offsetof(SMCKeyData, status) == 41);
static_assert(offsetof(SMCKeyData, data8) == 42);
static_assert(offsetof(SMCKeyData, data32) == 44);
static_assert(offsetof(SMCKeyData, bytes) == 48);

// A key's four characters folded big-endian: "FNum" becomes 0x464E756D.
std::uint32_t fourCharacterCode(std::string_view text);
// The inverse; empty when a byte is not ASCII.
std::string fourCharacterString(std::uint32_t code);

// "flt " values travel least significant byte first, unlike the SMC's integer types.
std::array<std::uint8_t, 4> littleEndianFloatBytes(float value);
// Needs at least four bytes.
float floatFromLittleEndian(std::span<const std::uint8_t> bytes);
// "fpe2": big-endian fixed point with two fraction bits, for whole values up to 16383.
std::array<std::uint8_t, 2> fpe2Bytes(std::uint16_t value);

// The SMC's numeric types ("ui8 ", "ui16", "ui32", "sp78", "fpe2", "flt "). Nothing for another
// type or too few bytes; extra bytes are ignored.
std::optional<double> decodeSMCValue(std::span<const std::uint8_t> bytes, std::string_view type);

}  // namespace pelorix::smc

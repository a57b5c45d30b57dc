#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelorix::platform {

// SHA-256 computed here rather than through a crypto library: the program hashes a few short
// identities (drives, sensors, the machine), and a crypto library's provider start-up would stay
// resident for the life of the program for that alone. Hashing cannot fail.
using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view text);  // over the bytes of the text (UTF-8 as given)

// 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view text);

// HMAC-SHA-256 of the text's bytes under the key, as 64 lowercase hexadecimal digits.
std::string hmacSha256Hex(std::string_view key, std::string_view text);

}  // namespace pelorix::platform

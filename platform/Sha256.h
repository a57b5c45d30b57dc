#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelorix::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// OpenSSL refused to hash (out of memory, a broken provider); carries OpenSSL's error code.
class Sha256Error : public std::runtime_error {
public:
    Sha256Error(const std::string& what, unsigned long openSslError)
        : std::runtime_error(what), openSslError_(openSslError) {}
    unsigned long openSslError() const { return openSslError_; }

private:
    unsigned long openSslError_;
};

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view text);  // over the bytes of the text (UTF-8 as given)

// 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view text);

// HMAC-SHA-256 of the text's bytes under the key, as 64 lowercase hexadecimal digits.
std::string hmacSha256Hex(std::string_view key, std::string_view text);

}  // namespace pelorix::platform

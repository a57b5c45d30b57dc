#include "platform/Sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace pelorix::platform {

namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

[[noreturn]] void fail(const char* step) {
    throw Sha256Error(std::string("SHA-256: ") + step + " failed", ERR_get_error());
}

std::string lowercaseHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> data) {
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context) {
        fail("EVP_MD_CTX_new");
    }
    if (EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        fail("EVP_DigestInit_ex");
    }
    if (!data.empty() && EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1) {
        fail("EVP_DigestUpdate");
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        fail("EVP_DigestFinal_ex");
    }
    return digest;
}

Sha256Digest sha256(std::string_view text) {
    return sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string sha256Hex(std::string_view text) {
    return lowercaseHex(sha256(text));
}

std::string hmacSha256Hex(std::string_view key, std::string_view text) {
    Sha256Digest digest{};
    std::size_t length = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
                  reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(), digest.size(),
                  &length) == nullptr ||
        length != digest.size()) {
        fail("EVP_Q_mac");
    }
    return lowercaseHex(digest);
}

}  // namespace pelorix::platform

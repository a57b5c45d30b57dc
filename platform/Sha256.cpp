/*
 * Computes SHA-256 and HMAC-SHA-256 without joining or copying the whole message. The public
 * functions lead to sha256Of(), which gathers its parts into 64-byte blocks, passes each full one
 * to Sha256State::compress(), pads the end and reads digest(). Each call has its own state on the
 * stack, so calls share only constants. Blocks must be compressed in message order, and digest()
 * gives the hash only after the padded last block.
 */
#include "platform/Sha256.h"

#include <algorithm>
#include <bit>

namespace pelorix::platform {

namespace {

constexpr std::size_t blockSize = 64;

constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The running hash over whole 64-byte blocks; the caller pads the last one.
class Sha256State {
public:
    void compress(const std::uint8_t* block) {
        std::array<std::uint32_t, 64> w{};
        // Shifts read each word big-endian whatever the machine's byte order or the block's
        // alignment: bytes 61 62 63 80 give 0x61626380.
        for (std::size_t i = 0; i < 16; ++i) {
            w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
                   std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
        }
        // Each later word depends on four earlier ones, the nearest two places back, so the array
        // is filled in ascending order. The unsigned sums wrap modulo 2^32, as the algorithm
        // requires.
        for (std::size_t i = 16; i < 64; ++i) {
            const auto s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const auto s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // Works on copies, because the old h_ is still needed for the additions after the rounds.
        auto [a, b, c, d, e, f, g, h] = h_;
        for (std::size_t i = 0; i < 64; ++i) {
            const auto t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                            roundConstants[i] + w[i];
            const auto t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // Shifting from h down to a reads each variable before it is overwritten; t1 and t2
            // already hold what is needed of the old values.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
        for (std::size_t i = 0; i < 8; ++i) h_[i] += add[i];
    }

    Sha256Digest digest() const {
        Sha256Digest out{};
        for (std::size_t i = 0; i < 8; ++i) {
            for (std::size_t byte = 0; byte < 4; ++byte) out[4 * i + byte] = std::uint8_t(h_[i] >> (24 - 8 * byte));
        }
        return out;
    }

private:
    std::array<std::uint32_t, 8> h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

// Hashes the concatenation of the parts, so HMAC needs no copy of its message.
Sha256Digest sha256Of(std::initializer_list<std::span<const std::uint8_t>> parts) {
    Sha256State state;
    std::array<std::uint8_t, blockSize> pending{};
    std::size_t pendingSize = 0;
    std::uint64_t totalBytes = 0;
    for (auto part : parts) {
        totalBytes += part.size();
        while (!part.empty()) {
            // With 60 bytes pending and a part of 10, 4 bytes complete the block and 6 begin the
            // next. Leftovers carry over between parts, so where the parts are split does not
            // affect the digest.
            const auto taken = std::min(part.size(), blockSize - pendingSize);
            std::copy_n(part.begin(), taken, pending.begin() + pendingSize);
            pendingSize += taken;
            part = part.subspan(taken);
            // Emptying a full block at once keeps pendingSize below 64 after the loop, which
            // leaves room for the 0x80 byte.
            if (pendingSize == blockSize) {
                state.compress(pending.data());
                pendingSize = 0;
            }
        }
    }
    // Padding: a 1 bit, zeros, and the message length in bits as a big-endian 64-bit number,
    // spilling into one more block when fewer than 8 bytes are left after the 1 bit.
    pending[pendingSize++] = 0x80;
    // 55 pending bytes have become 56 here and the length still fits; 56 have become 57, so this
    // block is zero-filled and hashed, and the length goes into another.
    if (pendingSize > blockSize - 8) {
        std::fill(pending.begin() + pendingSize, pending.end(), 0);
        state.compress(pending.data());
        pendingSize = 0;
    }
    std::fill(pending.begin() + pendingSize, pending.end() - 8, 0);
    const std::uint64_t totalBits = totalBytes * 8;
    // The lowest byte goes last: a 3-byte message has 24 bits, so byte 63 becomes 0x18 and bytes
    // 56 to 62 become 0.
    for (std::size_t byte = 0; byte < 8; ++byte) pending[blockSize - 1 - byte] = std::uint8_t(totalBits >> (8 * byte));
    state.compress(pending.data());
    return state.digest();
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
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
    return sha256Of({data});
}

Sha256Digest sha256(std::string_view text) {
    return sha256(bytesOf(text));
}

std::string sha256Hex(std::string_view text) {
    return lowercaseHex(sha256(text));
}

std::string hmacSha256Hex(std::string_view key, std::string_view text) {
    // A key longer than a block is replaced by its digest; a shorter one is padded with zeros.
    std::array<std::uint8_t, blockSize> blockKey{};
    if (key.size() > blockSize) {
        // A key of exactly 64 bytes does not come here and is used as it is. The digest fills the
        // first 32 bytes and leaves the other 32 zero.
        const auto hashedKey = sha256(key);
        std::copy(hashedKey.begin(), hashedKey.end(), blockKey.begin());
    } else {
        std::copy(key.begin(), key.end(), blockKey.begin());
    }
    std::array<std::uint8_t, blockSize> innerPad{};
    std::array<std::uint8_t, blockSize> outerPad{};
    for (std::size_t i = 0; i < blockSize; ++i) {
        innerPad[i] = blockKey[i] ^ 0x36;
        outerPad[i] = blockKey[i] ^ 0x5c;
    }
    // The outer hash takes the 32 raw bytes of inner, not their hexadecimal form.
    const auto inner = sha256Of({innerPad, bytesOf(text)});
    return lowercaseHex(sha256Of({outerPad, inner}));
}

}  // namespace pelorix::platform

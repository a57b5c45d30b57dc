/*
 * Checks the hash and HMAC functions in two ways: against fixed published digests, and against
 * OpenSSL over generated inputs. A helper makes a byte pattern that depends on the length, both
 * sides hash it, and the results are compared as text, so hexOf has to write lowercase like the
 * code under test.
 */
#include "platform/Sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

using namespace pelorix::platform;

namespace {

TEST(Sha256Test, KnownDigestsAsLowercaseHex) {
    struct Case {
        std::string input;
        const char* hex;
    };
    // The third input is 56 bytes long: with the 0x80 byte and the 8-byte length that padding
    // adds, it comes to 65, one more than a block.
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // An embedded NUL: the whole byte string is hashed, not a C-string prefix.
        {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(sha256Hex(c.input), c.hex);
    }
    EXPECT_EQ(sha256("abc").size(), 32u);
    // The raw digest starts with the byte that the hex form writes as "ba".
    EXPECT_EQ(sha256("abc")[0], 0xba);
}

TEST(Sha256, HmacMatchesTheStandardVectors) {
    // RFC 4231, test cases 2 and 1.
    EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hmacSha256Hex(std::string(20, '\x0b'), "Hi There"),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    // Test case 6: a key longer than a block is hashed first.
    EXPECT_EQ(hmacSha256Hex(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// Every length across the padding's edges (55 bytes still fit one block, 56 spill into a second)
// and several blocks, against an independent implementation; the bytes vary so that a misplaced
// word or byte order shows.
std::string patterned(std::size_t length) {
    std::string text(length, '\0');
    // Adding length makes neighbouring lengths differ from the first byte on: byte 0 is 55 for
    // length 55 and 56 for length 56. The mask keeps the value within one byte.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 131 + length) & 0xff);
    return text;
}

std::string hexOf(const unsigned char* bytes, unsigned int size) {
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // The high four bits come first: 0xba gives b, then a.
        hex.push_back("0123456789abcdef"[bytes[i] >> 4]);
        hex.push_back("0123456789abcdef"[bytes[i] & 15]);
    }
    return hex;
}

std::string referenceSha256Hex(const std::string& text) {
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return hexOf(digest, size);
}

std::string referenceHmacHex(const std::string& key, const std::string& text) {
    unsigned char digest[32];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &size);
    return hexOf(digest, size);
}

TEST(Sha256, AgreesWithAnIndependentImplementationAtEveryLengthUpToFourBlocks) {
    // 4 * 64 + 1 is 257, so the loop also takes one byte more than four full blocks.
    for (std::size_t length = 0; length <= 4 * 64 + 1; ++length) {
        SCOPED_TRACE(length);
        const auto text = patterned(length);
        EXPECT_EQ(sha256Hex(text), referenceSha256Hex(text));
    }
}

TEST(Sha256, HmacAgreesWithAnIndependentImplementationAcrossKeyAndMessageSizes) {
    // The block size is 64 bytes, so 63, 64 and 65 straddle the point past which a key is hashed
    // first.
    for (std::size_t keyLength : {0, 1, 32, 63, 64, 65, 200}) {
        for (std::size_t textLength : {0, 1, 55, 56, 64, 119, 300}) {
            SCOPED_TRACE(std::to_string(keyLength) + "-byte key, " + std::to_string(textLength) + "-byte text");
            // Cutting 7 bytes off a pattern 7 longer leaves exactly keyLength bytes, shifted
            // against the text's pattern. A key and a text of 1 byte each therefore differ, and
            // swapped arguments would show.
            const auto key = patterned(keyLength + 7).substr(7);
            const auto text = patterned(textLength);
            EXPECT_EQ(hmacSha256Hex(key, text), referenceHmacHex(key, text));
        }
    }
}

}  // namespace

#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelorix::platform;

namespace {

TEST(Sha256Test, KnownDigestsAsLowercaseHex) {
    struct Case {
        std::string input;
        const char* hex;
    };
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
    EXPECT_EQ(sha256("abc")[0], 0xba);
}

TEST(Sha256, HmacMatchesTheStandardVectors) {
    // RFC 4231, test cases 2 and 1.
    EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hmacSha256Hex(std::string(20, '\x0b'), "Hi There"),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
}

}  // namespace

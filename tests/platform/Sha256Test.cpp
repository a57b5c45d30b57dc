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

}  // namespace

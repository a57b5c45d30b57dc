#include "Pelorix/readers/UTF8Text.h"

#include <gtest/gtest.h>

#include <array>

namespace pelorix {
namespace {

TEST(UTF8Text, RepairsEverySequenceThatIsNotStrictUTF8) {
    struct Case {
        std::string bytes;
        std::string repaired;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // 2, 3 and 4 bytes
        {"a\xFF" "b", "a" + replacement + "b"},
        {"\xC0\xAF", replacement + replacement},                          // overlong "/"
        {"\xE0\x80\xAF", replacement + replacement + replacement},        // overlong, three bytes
        {"\xED\xA0\x80", replacement + replacement + replacement},        // a surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
        {"\xE2\x82", replacement + replacement},                          // cut short at the end
        {"\xE2\x82x", replacement + replacement + "x"},                   // cut short by a plain byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairedUTF8(c.bytes), c.repaired) << c.bytes;
        EXPECT_EQ(isValidUTF8(c.bytes), c.bytes == c.repaired) << c.bytes;
    }
}

TEST(UTF8Text, TrimsWholeSequencesAtBothEndsOnly) {
    constexpr std::array<std::string_view, 2> characters{" ", "\xE2\x80\xA8"};
    EXPECT_EQ(trimmedOf(" \xE2\x80\xA8 a b\xE2\x80\xA8 ", characters), "a b");
    EXPECT_EQ(trimmedOf("\xE2\x80 x", characters), "\xE2\x80 x") << "a partial sequence is not one of them";
    EXPECT_EQ(trimmedOf("  ", characters), "");
}

}  // namespace
}  // namespace pelorix

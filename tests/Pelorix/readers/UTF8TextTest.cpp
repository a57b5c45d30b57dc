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

TEST(UTF8Text, ControlCharactersBecomeVisibleEscapesOnOneLine) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain name", "plain name"},
        {"two\nlines", "two\\nlines"},
        {"tab\tand\rreturn", "tab\\tand\\rreturn"},
        {std::string("nul\0bell\a esc\x1B del\x7F", 19), "nul\\x00bell\\x07 esc\\x1B del\\x7F"},
        {"next\xC2\x85line \xC2\x9F", "next\\u0085line \\u009F"},  // C1 controls
        {"para\xE2\x80\xA9"
         "graph\xE2\x80\xA8",
         "para\\u2029graph\\u2028"},  // separators
        {"caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC\xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC\xF0\x9F\x98\x80"},  // printable stays
    };
    for (const auto& c : cases) EXPECT_EQ(withVisibleControlCharacters(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace pelorix

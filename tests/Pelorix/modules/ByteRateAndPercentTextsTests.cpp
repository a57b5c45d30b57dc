/*
 * Pins the texts made from byte rates and fractions with tables of inputs and expected outputs,
 * among them rounding borders and values that are not finite. Each row goes through the related
 * formatting functions together, so they are held to the same input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/modules/ByteRateTexts.h"
#include "Pelorix/modules/PercentTexts.h"

namespace pelorix {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Inside the namespace this name hides the C library's nan function, with which it could clash at
// global scope.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ByteRateTextsTest, FormatsValueAndUnitWithThreeSignificantDigits) {
    // The unit is settled after rounding: 999.5 would round to 1000 and so reads 1 KB/s, while
    // 999.4 stays at 999 B/s. Trailing zeros are dropped, GB/s stops at 999, and negative rates
    // and nan give 0. The two functions part at positive infinity, with 0 B/s against 999 GB/s.
    struct Case {
        double rate;
        const char* value;
        const char* unit;
        const char* whole;
    } cases[] = {
        {0, "0", "B/s", "0 B/s"},
        {0.4, "0.4", "B/s", "0 B/s"},
        {999.4, "999", "B/s", "999 B/s"},
        {999.5, "1", "KB/s", "1 KB/s"},
        {1234, "1.23", "KB/s", "1 KB/s"},
        {1500, "1.5", "KB/s", "2 KB/s"},
        {999'499, "999", "KB/s", "999 KB/s"},
        {999'600, "1", "MB/s", "1 MB/s"},
        {999'999, "1", "MB/s", "1 MB/s"},
        {12'345'678, "12.3", "MB/s", "12 MB/s"},
        {999'700'000, "1", "GB/s", "1 GB/s"},
        {1e9, "1", "GB/s", "1 GB/s"},
        {5e12, "999", "GB/s", "999 GB/s"},
        {-12, "0", "B/s", "0 B/s"},
        {-5e9, "0", "B/s", "0 B/s"},
        {nan, "0", "B/s", "0 B/s"},
        {infinity, "0", "B/s", "999 GB/s"},
        {-infinity, "0", "B/s", "0 B/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatByteRate(c.rate), (ByteRateText{c.value, c.unit})) << c.rate;
        EXPECT_EQ(formatWholeByteRate(c.rate), c.whole) << c.rate;
    }
}

TEST(ByteRateTextsTest, TinyRatesKeepThreeSignificantDigits) {
    // Leading zeros are not significant digits, so four decimals remain here.
    EXPECT_EQ(formatByteRate(0.012345).value, "0.0123");
    const ByteRateText smallest = formatByteRate(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(smallest.unit, "B/s");
    EXPECT_EQ(smallest.value.substr(0, 2), "0.");
    EXPECT_EQ(smallest.value.back(), '4');  // 4.94e-324, rounded to 4.94 and written out
}

TEST(PercentTextsTest, WholePercentsOfValidFractionsAndDashesOtherwise) {
    // Halves round up: 0.125 is 12.5 percent and gives 13. The range applies to the unrounded
    // value, so 1.0001 is refused although it would round to 100, while -0.0 is accepted and loses
    // its sign.
    struct Case {
        double fraction;
        const char* text;
        const char* spoken;
    } cases[] = {
        {0, "0%", "0 percent"},
        {-0.0, "0%", "0 percent"},
        {0.004, "0%", "0 percent"},
        {0.005, "1%", "1 percent"},
        {0.125, "13%", "13 percent"},
        {1, "100%", "100 percent"},
        {1.0001, "\u2014", "unavailable"},
        {-0.01, "\u2014", "unavailable"},
        {nan, "\u2014", "unavailable"},
        {infinity, "\u2014", "unavailable"},
        {-infinity, "\u2014", "unavailable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(c.fraction), c.text) << c.fraction;
        EXPECT_EQ(spokenPercentText(c.fraction), c.spoken) << c.fraction;
        auto pair = percentValueAndUnitText(c.fraction);
        // Converted to a string because == on two char pointers would compare addresses.
        if (std::string(c.text) == "\u2014") {
            EXPECT_EQ(pair, std::nullopt) << c.fraction;
        } else {
            // Has to be an ASSERT: the next line dereferences the optional.
            ASSERT_TRUE(pair) << c.fraction;
            EXPECT_EQ(pair->value + pair->unit, c.text);
        }
    }
}

}  // namespace
}  // namespace pelorix

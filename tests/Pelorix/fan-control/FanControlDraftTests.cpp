/*
 * Checks how text typed for a fan curve or a fixed speed becomes numbers and back. A curve is
 * written as text in the draft's locale and must read back equal. Text that is not a complete
 * number gives no value, and a draft with a missing value gives no curve. Both draft types keep
 * the raw text and parse it on request.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Pelorix/fan-control/CustomCoolingDraft.h"

namespace pelorix {
namespace {

// The strings are passed by position, so swapping two of them would still compile and only fail in
// the checks.
FanCurveDraft draft(std::string source, std::string start, std::string full, std::string locale = "en_US") {
    return FanCurveDraft{"smc:F0", std::move(source), std::move(start), std::move(full), std::move(locale)};
}

TEST(FanCurveDraft, RoundTripsACurveInItsLocale) {
    auto empty = FanCurveDraft::make(std::nullopt, "smc:F0", "en_US");
    EXPECT_EQ(empty, draft("", "", ""));
    EXPECT_FALSE(empty.curve());

    for (const char* locale : {"en_US", "de_DE", "fr_FR", "ar_EG"}) {
        for (FanTemperatureCurve curve :
             {FanTemperatureCurve{"smc:TCMz", 80, 110}, FanTemperatureCurve{"hwmon:coretemp.0:temp1", 55.25, 99.9}}) {
            // The second curve has fractions, so a locale whose written decimal separator its own
            // parser refused would fail here.
            auto written = FanCurveDraft::make(curve, "smc:F1", locale);
            EXPECT_EQ(written.fanID, "smc:F1");
            EXPECT_EQ(written.curve(), curve) << locale << " " << written.startTemperature;
        }
    }
    EXPECT_EQ(FanCurveDraft::make(FanTemperatureCurve{"s", 72.5, 1099.5 / 10}, "smc:F0", "de_DE").startTemperature,
              "72,5");
}

TEST(FanCurveDraft, ReadsWholeTrimmedNumbersInTheDraftLocaleOnly) {
    struct Case {
        const char* text;
        const char* locale;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"72.5", "en_US", 72.5},
        {"  72.5 \n", "en_US", 72.5},
        {"72,5", "de_DE", 72.5},
        {"72.5", "de_DE", std::nullopt},
        {"72 °C", "en_US", std::nullopt},
        {"72.5x", "en_US", std::nullopt},
        {"1,200", "en_US", std::nullopt},
        {"1.200", "de_DE", std::nullopt},
        {"", "en_US", std::nullopt},
        {"   ", "en_US", std::nullopt},
        {"-3", "en_US", -3},
        {"nan", "en_US", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FanCurveDraft::parseTemperature(c.text, c.locale), c.value) << c.text << " in " << c.locale;
    }
}

TEST(FanCurveDraft, YieldsACurveOnlyForAValidSourceAndTemperatures) {
    struct Case {
        FanCurveDraft draft;
        std::optional<FanTemperatureCurve> curve;
    };
    // The start must lie below full speed, so 90 and 90 give nothing, and 150 is already too high.
    // A blank source is refused, but a usable one keeps its trailing space, because identifiers
    // are compared exactly.
    const Case cases[] = {
        {draft("smc:TCMz", "80", "110"), FanTemperatureCurve{"smc:TCMz", 80, 110}},
        {draft("smc:TCMz", "90", "90"), std::nullopt},
        {draft("smc:TCMz", "90", "150"), std::nullopt},
        {draft("smc:TCMz", "-1", "90"), std::nullopt},
        {draft(" \t", "80", "110"), std::nullopt},
        {draft("smc:TCMz ", "80", "110"), FanTemperatureCurve{"smc:TCMz ", 80, 110}},
        {draft("smc:TCMz", "72,5", "100,25", "de_DE"), FanTemperatureCurve{"smc:TCMz", 72.5, 100.25}},
        {draft("smc:TCMz", "80", ""), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.draft.curve(), c.curve)
            << c.draft.sourceID << " " << c.draft.startTemperature << " " << c.draft.fullSpeedTemperature;
    }
}

TEST(CustomFanDraft, FixedSpeedIsASignedWholeNumber) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // Surrounding whitespace and one sign are accepted; grouping and decimals are not.
    // 9223372036854775807 is the largest signed 64-bit value, and one more gives no value instead
    // of wrapping or clamping.
    const Case cases[] = {
        {"2400", 2400},
        {" 2400\n", 2400},
        {"+2400", 2400},
        {"-5", -5},
        {"2,400", {}},
        {"2400.0", {}},
        {"+", {}},
        {"-", {}},
        {"", {}},
        {"+-5", {}},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", {}},
        {"-9223372036854775809", {}},
        {"24 00", {}},
    };
    for (const auto& c : cases) {
        CustomFanDraft fanDraft;
        fanDraft.rpm = c.text;
        EXPECT_EQ(fanDraft.rpmValue(), c.value) << c.text;
    }
}

}  // namespace
}  // namespace pelorix

/*
 * Checks how the two consents and the daily state pass between C++ values and the JSON data kept
 * in an in-memory defaults store. The parameterised test puts one stored value under both consent
 * keys and compares the two readers, which differ in the versions they accept. The other tests
 * write through the store functions, compare the exact JSON text and read it back through the same
 * store. The last one needs no store and checks how instants map to day numbers.
 */
#include <gtest/gtest.h>

#include "Pelorix/telemetry/TelemetryRecords.h"
#include "platform/UserDefaults.h"

namespace pelorix {
namespace {

using platform::InMemoryUserDefaults;

struct ConsentCase {
    // Becomes part of the test's name through the generator below, so GoogleTest needs it unique
    // and made of letters, digits or underscores.
    const char* name;
    std::optional<platform::UserDefaultsValue> stored;  // none: the key is absent
    bool usageAnalytics;
    bool crashReporting;
};

class ConsentRecordTest : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(ConsentRecordTest, ReadsAsTheTableSays) {
    InMemoryUserDefaults defaults;
    // Leaving both keys absent is a case of its own: it reads as true, while a value that is
    // present but unreadable reads as false.
    if (GetParam().stored) {
        (void)defaults.set(telemetryKeys::usageAnalyticsConsent, *GetParam().stored);
        (void)defaults.set(telemetryKeys::crashReportingConsent, *GetParam().stored);
    }
    EXPECT_EQ(usageAnalyticsConsent(defaults), GetParam().usageAnalytics);
    EXPECT_EQ(crashReportingConsent(defaults), GetParam().crashReporting);
}

platform::UserDefaultsValue data(const char* text) {
    return platform::UserDefaultsData{text};
}

// The same stored value can give two answers: version 2 switched on reads true for usage analytics
// but false for crash reporting, which accepts version 1 in this table. Version 3, broken JSON,
// text in place of a boolean and a value that is not data read false for both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentRecordTest,
    ::testing::Values(ConsentCase{"NeverAnswered", std::nullopt, true, true},
                      ConsentCase{"Version1Off", data(R"({"version":1,"isEnabled":false})"), false, false},
                      ConsentCase{"Version1On", data(R"({"version":1,"isEnabled":true})"), true, true},
                      ConsentCase{"Version2On", data(R"({"version":2,"isEnabled":true})"), true, false},
                      ConsentCase{"Version3On", data(R"({"version":3,"isEnabled":true})"), false, false},
                      ConsentCase{"NotJSON", data("{broken"), false, false},
                      ConsentCase{"EnabledAsText", data(R"({"version":2,"isEnabled":"yes"})"), false, false},
                      ConsentCase{"NotData", platform::UserDefaultsValue{true}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelemetryRecordsTest, StoresConsentWithEachRecordsVersion) {
    InMemoryUserDefaults defaults;
    // The two consents get opposite values, so a swap of their keys would show in the checks
    // below.
    storeUsageAnalyticsConsent(defaults, false);
    storeCrashReportingConsent(defaults, true);
    // The comparison is on text, so key order and spacing count as well as the version number.
    EXPECT_EQ(*defaults.dataValue(telemetryKeys::usageAnalyticsConsent), R"({"isEnabled":false,"version":2})");
    EXPECT_EQ(*defaults.dataValue(telemetryKeys::crashReportingConsent), R"({"isEnabled":true,"version":1})");
    EXPECT_FALSE(usageAnalyticsConsent(defaults));
    EXPECT_TRUE(crashReportingConsent(defaults));
}

TEST(TelemetryRecordsTest, DailyStateRoundTripsAndRejectsABadPseudonym) {
    InMemoryUserDefaults defaults;
    const DailyState state{ReportingDay{20'000}, *platform::Uuid::fromString("7C9E6679-7425-40DE-944B-E07FC1F90AE7")};
    writeDailyState(defaults, state);
    EXPECT_EQ(*defaults.dataValue(telemetryKeys::usageAnalyticsDailyState),
              R"({"dailyPseudonym":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","reportingDay":{"utcDayNumber":20000}})");
    EXPECT_EQ(readDailyState(defaults), state);

    (void)defaults.setData(telemetryKeys::usageAnalyticsDailyState,
                           R"({"dailyPseudonym":"not-a-uuid","reportingDay":{"utcDayNumber":20000}})");
    // The day in this record is still valid; the bad pseudonym alone makes the whole state read as
    // none.
    EXPECT_EQ(readDailyState(defaults), std::nullopt);
}

TEST(TelemetryRecordsTest, UTCDayChangesAtUTCMidnightOnly) {
    using namespace std::chrono;
    // This is 23:59:59 UTC on 15 December, so one more second reaches the next day.
    const sys_seconds lastSecond = sys_days{2026y / December / 16} - seconds(1);
    EXPECT_EQ(reportingDay(lastSecond).utcDayNumber + 1, reportingDay(lastSecond + seconds(1)).utcDayNumber);
    EXPECT_EQ(reportingDay(sys_days{1970y / January / 1}).utcDayNumber, 0);
    // Before 1970 the day number is the floor, not a truncation towards zero.
    EXPECT_EQ(reportingDay(sys_days{1970y / January / 1} - seconds(1)).utcDayNumber, -1);
}

}  // namespace
}  // namespace pelorix

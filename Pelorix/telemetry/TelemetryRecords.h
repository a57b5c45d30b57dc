#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Uuid.h"

namespace pelorix::platform {
class UserDefaults;
}

namespace pelorix {

// The telemetry's keys; they always live in the program's own settings domain.
namespace telemetryKeys {
inline constexpr std::string_view usageAnalyticsConsent = "productTelemetry.usageAnalyticsConsent";
inline constexpr std::string_view crashReportingConsent = "productTelemetry.crashReportingConsent";
inline constexpr std::string_view usageAnalyticsDailyState = "productTelemetry.usageAnalyticsDailyState";
inline constexpr std::string_view lastQueuedDailyActiveReportingDay =
    "productTelemetry.lastQueuedDailyActiveReportingDay";
inline constexpr std::string_view lastQueuedEngagedDailyActiveReportingDay =
    "productTelemetry.lastQueuedEngagedDailyActiveReportingDay";
}  // namespace telemetryKeys

// A UTC day: whole days since 1970-01-01 UTC, whatever the user's time zone.
struct ReportingDay {
    std::int64_t utcDayNumber = 0;
    friend bool operator==(const ReportingDay&, const ReportingDay&) = default;
};

ReportingDay reportingDay(std::chrono::system_clock::time_point date);

// The pseudonym every event of one UTC day carries instead of a user identifier.
struct DailyState {
    ReportingDay reportingDay;
    platform::Uuid dailyPseudonym;
    friend bool operator==(const DailyState&, const DailyState&) = default;
};

// Usage analytics is opt-out: never answered reads as on; a record that does not decode, or of
// a version this program does not know, reads as off.
bool usageAnalyticsConsent(const platform::UserDefaults& userDefaults);
void storeUsageAnalyticsConsent(platform::UserDefaults& userDefaults, bool isEnabled);

// Crash reporting keeps its own record; only version 1 is known.
bool crashReportingConsent(const platform::UserDefaults& userDefaults);
void storeCrashReportingConsent(platform::UserDefaults& userDefaults, bool isEnabled);

// None when the key is absent, holds no data, or the data does not decode.
std::optional<DailyState> readDailyState(const platform::UserDefaults& userDefaults);
void writeDailyState(platform::UserDefaults& userDefaults, const DailyState& state);
std::optional<ReportingDay> readReportingDay(const platform::UserDefaults& userDefaults, std::string_view key);
void writeReportingDay(platform::UserDefaults& userDefaults, std::string_view key, ReportingDay day);

}  // namespace pelorix

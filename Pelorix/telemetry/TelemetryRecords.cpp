/*
 * Keeps the telemetry's small persistent records as JSON text in the user defaults: the two
 * consent choices, the daily state and single reporting days. Reads parse the stored data first
 * and then check that each field is present and of the right type before taking it out, so a
 * damaged record ends as none or as a refusal. Writes build the matching object and store its
 * dump, ignoring whether the save succeeded. Readers and writers share field names and version
 * numbers, so the two sides have to change together.
 */
#include "Pelorix/telemetry/TelemetryRecords.h"

#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"

namespace pelorix {

namespace {

using nlohmann::json;

// The stored record as JSON, or none when the key holds no data or the data is not JSON.
std::optional<json> storedJSON(const platform::UserDefaults& userDefaults, std::string_view key) {
    const auto data = userDefaults.dataValue(key);
    if (!data) return std::nullopt;
    // The last argument turns parse exceptions off: malformed text comes back as a discarded
    // value, which the next check turns into none.
    json parsed = json::parse(*data, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// Consent records: absent reads as consenting, anything unreadable or of an unknown version as
// not.
bool storedConsent(const platform::UserDefaults& userDefaults, std::string_view key, int minimumVersion,
                   int maximumVersion) {
    // This has to be asked before storedJSON, which answers none both for an absent key and for
    // unreadable data, while here the first means yes and the second no.
    if (!userDefaults.contains(key)) return true;
    const auto record = storedJSON(userDefaults, key);
    if (!record || !record->is_object()) return false;
    const auto version = record->find("version");
    const auto isEnabled = record->find("isEnabled");
    // Each end check stands before its type check, because an end iterator must not be
    // dereferenced. The types are strict: a version of 2.0 or an isEnabled of 1 counts as
    // unreadable.
    if (version == record->end() || !version->is_number_integer() || isEnabled == record->end() ||
        !isEnabled->is_boolean()) {
        return false;
    }
    // Compared in 64 bits, so that a huge version is not cut down into the accepted range:
    // 4294967298 would become 2 in 32 bits.
    const auto number = version->get<std::int64_t>();
    return number >= minimumVersion && number <= maximumVersion && isEnabled->get<bool>();
}

// The version passed here must lie within the range the matching reader accepts, or a stored yes
// would read back as no.
void storeConsent(platform::UserDefaults& userDefaults, std::string_view key, int version, bool isEnabled) {
    // A failed save keeps the value in memory for the next one; the telemetry reports nothing.
    (void)userDefaults.setData(key, json{{"version", version}, {"isEnabled", isEnabled}}.dump());
}

std::optional<ReportingDay> decodeReportingDay(const json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto day = record.find("utcDayNumber");
    if (day == record.end() || !day->is_number_integer()) return std::nullopt;
    return ReportingDay{day->get<std::int64_t>()};
}

json encode(ReportingDay day) {
    // A brace list of pairs that each start with a string becomes a JSON object, here for example
    // {"utcDayNumber":20000}.
    return json{{"utcDayNumber", day.utcDayNumber}};
}

}  // namespace

ReportingDay reportingDay(std::chrono::system_clock::time_point date) {
    // Floor rounds towards the past, also before 1970: 1969-12-31 23:00 UTC gives -1, where a
    // truncating cast would give 0 and merge two days.
    const auto days = std::chrono::floor<std::chrono::days>(date);
    return ReportingDay{static_cast<std::int64_t>(days.time_since_epoch().count())};
}

bool usageAnalyticsConsent(const platform::UserDefaults& userDefaults) {
    return storedConsent(userDefaults, telemetryKeys::usageAnalyticsConsent, 1, 2);
}

void storeUsageAnalyticsConsent(platform::UserDefaults& userDefaults, bool isEnabled) {
    storeConsent(userDefaults, telemetryKeys::usageAnalyticsConsent, 2, isEnabled);
}

bool crashReportingConsent(const platform::UserDefaults& userDefaults) {
    return storedConsent(userDefaults, telemetryKeys::crashReportingConsent, 1, 1);
}

void storeCrashReportingConsent(platform::UserDefaults& userDefaults, bool isEnabled) {
    storeConsent(userDefaults, telemetryKeys::crashReportingConsent, 1, isEnabled);
}

std::optional<DailyState> readDailyState(const platform::UserDefaults& userDefaults) {
    const auto record = storedJSON(userDefaults, telemetryKeys::usageAnalyticsDailyState);
    if (!record || !record->is_object()) return std::nullopt;
    const auto day = record->find("reportingDay");
    const auto pseudonym = record->find("dailyPseudonym");
    if (day == record->end() || pseudonym == record->end() || !pseudonym->is_string()) return std::nullopt;
    const auto decodedDay = decodeReportingDay(*day);
    const auto decodedPseudonym = platform::Uuid::fromString(pseudonym->get<std::string>());
    // Half a record is no record: a valid day with an unreadable pseudonym, or the reverse, gives
    // none.
    if (!decodedDay || !decodedPseudonym) return std::nullopt;
    return DailyState{*decodedDay, *decodedPseudonym};
}

void writeDailyState(platform::UserDefaults& userDefaults, const DailyState& state) {
    const json record{{"reportingDay", encode(state.reportingDay)}, {"dailyPseudonym", state.dailyPseudonym.string()}};
    (void)userDefaults.setData(telemetryKeys::usageAnalyticsDailyState, record.dump());
}

std::optional<ReportingDay> readReportingDay(const platform::UserDefaults& userDefaults, std::string_view key) {
    const auto record = storedJSON(userDefaults, key);
    if (!record) return std::nullopt;
    return decodeReportingDay(*record);
}

void writeReportingDay(platform::UserDefaults& userDefaults, std::string_view key, ReportingDay day) {
    (void)userDefaults.setData(key, encode(day).dump());
}

}  // namespace pelorix

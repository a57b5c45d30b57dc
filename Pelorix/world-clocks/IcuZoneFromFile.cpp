#include "Pelorix/world-clocks/IcuZoneFromFile.h"

#include <unicode/dtrule.h>
#include <unicode/rbtz.h>
#include <unicode/tzrule.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

namespace pelorix::worldclocks {

namespace {

constexpr double millisecondsPerSecond = 1000;
// Zone files may start with a transition at the dawn of time. Transitions more than about 5,800
// years from 1970 are past any zone's history and past what the calendar arithmetic here needs:
// an earlier one only chooses the first local time type, a later one is never reached.
constexpr std::int64_t earliestUsableSecond = -184303902528;
constexpr std::int64_t latestUsableSecond = 184303902528;

icu::UnicodeString unicode(const std::string& text) {
    return icu::UnicodeString::fromUTF8(text);
}

// A local time type as the library models it: a standard offset plus daylight-saving savings.
struct LocalTime {
    std::string name;
    std::int32_t rawMilliseconds;
    std::int32_t savingsMilliseconds;
    auto key() const { return std::tie(name, rawMilliseconds, savingsMilliseconds); }
    bool operator<(const LocalTime& other) const { return key() < other.key(); }
};

// Daylight-saving time is the offset beyond the standard offset in force before it (or after
// it, for a zone that starts in daylight-saving time); a negative difference, as Irish winter
// time is written, counts as standard time: only the sum matters for the time shown.
LocalTime localTimeAt(const TimeZoneFile& file, std::size_t transition) {
    const auto& type = file.types[file.transitions[transition].type];
    LocalTime local{type.abbreviation, type.utcOffset * 1000, 0};
    if (!type.isDaylightSaving) return local;
    std::optional<std::int32_t> standard;
    for (std::size_t i = transition; i-- > 0 && !standard;) {
        const auto& before = file.types[file.transitions[i].type];
        if (!before.isDaylightSaving) standard = before.utcOffset;
    }
    for (std::size_t i = transition + 1; i < file.transitions.size() && !standard; ++i) {
        const auto& after = file.types[file.transitions[i].type];
        if (!after.isDaylightSaving) standard = after.utcOffset;
    }
    if (standard && *standard < type.utcOffset) {
        local.rawMilliseconds = *standard * 1000;
        local.savingsMilliseconds = (type.utcOffset - *standard) * 1000;
    }
    return local;
}

icu::DateTimeRule* dateTimeRule(const PosixTimeZoneRule::ChangeDate& date) {
    return new icu::DateTimeRule(date.month - 1, date.week == 5 ? -1 : date.week, date.weekday + 1,
                                 date.secondsIntoDay * 1000, icu::DateTimeRule::WALL_TIME);
}

// The two yearly changes of the footer from `startYear` on. A rule whose daylight-saving offset
// lies below its standard one (Irish time) is turned round, as above.
std::pair<std::unique_ptr<icu::AnnualTimeZoneRule>, std::unique_ptr<icu::AnnualTimeZoneRule>> annualRules(
    const PosixTimeZoneRule& rule, int startYear) {
    const auto& daylight = *rule.daylight;
    const bool turned = daylight.utcOffset < rule.standardUTCOffset;
    const std::int32_t raw = (turned ? daylight.utcOffset : rule.standardUTCOffset) * 1000;
    const std::int32_t savings = (daylight.utcOffset - rule.standardUTCOffset) * 1000 * (turned ? -1 : 1);
    auto intoDaylight = std::make_unique<icu::AnnualTimeZoneRule>(unicode(daylight.abbreviation), raw,
                                                                  turned ? 0 : savings, dateTimeRule(daylight.start),
                                                                  startYear, icu::AnnualTimeZoneRule::MAX_YEAR);
    auto intoStandard = std::make_unique<icu::AnnualTimeZoneRule>(unicode(rule.standardAbbreviation), raw,
                                                                  turned ? savings : 0, dateTimeRule(daylight.end),
                                                                  startYear, icu::AnnualTimeZoneRule::MAX_YEAR);
    return {std::move(intoDaylight), std::move(intoStandard)};
}

int utcYear(std::int64_t seconds) {
    using namespace std::chrono;
    return int(year_month_day{floor<days>(sys_seconds(std::chrono::seconds(seconds)))}.year());
}

// Whether the footer's yearly rule makes the listed change by itself: from the footer's own other
// local time, its first change after the previous listed change is this one, at the same instant
// to the same offset. A change from a local time of another kind (Famagusta's year on +03 before
// it went back to EET), or one after years the footer would have changed in (Cairo's years
// without daylight-saving time before 2023), is the zone's history.
bool footerRepeats(const PosixTimeZoneRule& footer, const TimeZoneFile& file, std::size_t transition) {
    if (transition == 0) return false;
    const auto& before = file.types[file.transitions[transition - 1].type];
    const auto& after = file.types[file.transitions[transition].type];
    const auto& daylight = *footer.daylight;
    const bool fromStandard =
        before.utcOffset == footer.standardUTCOffset && before.abbreviation == footer.standardAbbreviation;
    const bool fromDaylight = before.utcOffset == daylight.utcOffset && before.abbreviation == daylight.abbreviation;
    if (fromStandard == fromDaylight) return false;
    const std::int64_t previous = file.transitions[transition - 1].at;
    const int previousYear = utcYear(previous);
    auto rules = annualRules(footer, previousYear - 1);
    const icu::AnnualTimeZoneRule& next = fromStandard ? *rules.first : *rules.second;
    if (next.getRawOffset() + next.getDSTSavings() != after.utcOffset * 1000) return false;
    // The change's wall time is read in the offset before it; the split into standard and
    // daylight-saving parts does not move the instant.
    for (int year : {previousYear - 1, previousYear, previousYear + 1}) {
        UDate start = 0;
        if (next.getStartInYear(year, before.utcOffset * 1000, 0, start) &&
            start > double(previous) * millisecondsPerSecond) {
            return start == double(file.transitions[transition].at) * millisecondsPerSecond;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<icu::TimeZone> icuZoneFromFile(const std::string& identifier, const TimeZoneFile& file) {
    if (file.types.empty()) return nullptr;
    // Transitions too early for the library's calendars only decide the first local time.
    std::size_t first = 0;
    std::size_t initialType = 0;
    while (first < file.transitions.size() && file.transitions[first].at < earliestUsableSecond) {
        initialType = file.transitions[first++].type;
    }
    const auto& initial = file.types[initialType];
    auto zone = std::make_unique<icu::RuleBasedTimeZone>(
        unicode(identifier), new icu::InitialTimeZoneRule(unicode(initial.abbreviation), initial.utcOffset * 1000, 0));

    const auto footer = parsePosixTimeZoneRule(file.footer);
    // Files list years of changes that their footer's yearly rule repeats; the library resolves
    // each listed change against every other when it builds (and copies) a zone, so those are
    // left to the yearly rule, which keeps a zone cheap to build and to copy.
    std::size_t end = file.transitions.size();
    while (end > first && file.transitions[end - 1].at > latestUsableSecond) --end;
    if (footer && footer->daylight) {
        while (end > first + 1 && footerRepeats(*footer, file, end - 1)) --end;
    }

    // One rule per distinct local time, holding every instant the zone enters it.
    std::map<LocalTime, std::vector<UDate>> entries;
    for (std::size_t i = first; i < end; ++i) {
        entries[localTimeAt(file, i)].push_back(double(file.transitions[i].at) * millisecondsPerSecond);
    }

    std::pair<std::unique_ptr<icu::AnnualTimeZoneRule>, std::unique_ptr<icu::AnnualTimeZoneRule>> finalRules;
    if (footer && footer->daylight) {
        // The footer continues after the last listed change: its changes later in that year are
        // listed with the others, and its yearly rules start with the next year.
        const std::int64_t lastSecond = end == 0 ? 0 : file.transitions[end - 1].at;
        const double last = double(lastSecond) * millisecondsPerSecond;
        const int lastYear = utcYear(lastSecond);
        auto inLastYear = annualRules(*footer, lastYear);
        std::int32_t raw = end == 0 ? footer->standardUTCOffset * 1000 : 0;
        std::int32_t savings = 0;
        if (end > 0) {
            const LocalTime current = localTimeAt(file, end - 1);
            raw = current.rawMilliseconds;
            savings = current.savingsMilliseconds;
        }
        // Each of that year's remaining changes is read in the offset the one before it left (a
        // file ending with a no-change entry in January leaves both of its year's changes here).
        std::vector<icu::AnnualTimeZoneRule*> pending{inLastYear.first.get(), inLastYear.second.get()};
        for (UDate after = last; !pending.empty();) {
            auto next = pending.end();
            UDate nextStart = 0;
            for (auto rule = pending.begin(); rule != pending.end(); ++rule) {
                UDate start = 0;
                if ((*rule)->getStartInYear(lastYear, raw, savings, start) && start > after &&
                    (next == pending.end() || start < nextStart)) {
                    next = rule;
                    nextStart = start;
                }
            }
            if (next == pending.end()) break;
            icu::UnicodeString name;
            (*next)->getName(name);
            std::string utf8;
            name.toUTF8String(utf8);
            raw = (*next)->getRawOffset();
            savings = (*next)->getDSTSavings();
            entries[LocalTime{utf8, raw, savings}].push_back(nextStart);
            after = nextStart;
            pending.erase(next);
        }
        finalRules = annualRules(*footer, lastYear + 1);
    }

    UErrorCode status = U_ZERO_ERROR;
    for (auto& [local, starts] : entries) {
        std::sort(starts.begin(), starts.end());
        zone->addTransitionRule(
            new icu::TimeArrayTimeZoneRule(unicode(local.name), local.rawMilliseconds, local.savingsMilliseconds,
                                           starts.data(), int32_t(starts.size()), icu::DateTimeRule::UTC_TIME),
            status);
    }
    if (finalRules.first) {
        zone->addTransitionRule(finalRules.first.release(), status);
        zone->addTransitionRule(finalRules.second.release(), status);
    }
    zone->complete(status);
    if (U_FAILURE(status)) return nullptr;
    return zone;
}

std::unique_ptr<icu::TimeZone> icuZoneFromSystemFile(const std::string& identifier,
                                                     const std::filesystem::path& zoneDirectory) {
    const auto file = readSystemZoneFile(identifier, zoneDirectory);
    if (!file) return nullptr;
    return icuZoneFromFile(identifier, *file);
}

}  // namespace pelorix::worldclocks

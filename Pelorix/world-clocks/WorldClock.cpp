#include "Pelorix/world-clocks/WorldClock.h"

#include <unicode/normalizer2.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace pelorix {

namespace {

using Json = nlohmann::json;

constexpr char unitSeparator = '\x1F';

std::string canonical(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::UnicodeString normalized = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

bool isBlank(std::string_view text) {
    int32_t offset = 0;
    const auto length = int32_t(text.size());
    while (offset < length) {
        UChar32 codePoint;
        U8_NEXT(text.data(), offset, length, codePoint);
        if (codePoint < 0 || !u_isUWhiteSpace(codePoint)) return false;
    }
    return true;
}

bool isKnownTimeZone(const std::string& identifier) {
    if (identifier.empty()) return false;
    auto id = icu::UnicodeString::fromUTF8(identifier);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonicalID;
    UBool isSystemID = false;
    icu::TimeZone::getCanonicalID(id, canonicalID, isSystemID, status);
    return U_SUCCESS(status) && isSystemID;
}

bool within(double value, double limit) { return std::isfinite(value) && value >= -limit && value <= limit; }

Json cityJson(const WorldClockCity& city) {
    return Json{{"name", city.name},
                {"timeZoneIdentifier", city.timeZoneIdentifier},
                {"countryCode", city.countryCode},
                {"latitude", city.latitude},
                {"longitude", city.longitude}};
}

const Json& member(const Json& object, const char* key, bool (Json::*isKind)() const noexcept) {
    auto found = object.find(key);
    if (found == object.end() || !((*found).*isKind)()) throw std::invalid_argument(key);
    return *found;
}

WorldClockCity cityFromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("city");
    return WorldClockCity{member(json, "name", &Json::is_string).get<std::string>(),
                          member(json, "timeZoneIdentifier", &Json::is_string).get<std::string>(),
                          member(json, "countryCode", &Json::is_string).get<std::string>(),
                          member(json, "latitude", &Json::is_number).get<double>(),
                          member(json, "longitude", &Json::is_number).get<double>()};
}

WorldClock clockFromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("clock");
    auto id = platform::Uuid::fromString(member(json, "id", &Json::is_string).get<std::string>());
    if (!id) throw std::invalid_argument("id");
    return WorldClock{*id, cityFromJson(member(json, "city", &Json::is_object)),
                      member(json, "customLabel", &Json::is_string).get<std::string>(),
                      member(json, "showsInMenuBar", &Json::is_boolean).get<bool>()};
}

}  // namespace

std::string WorldClockCity::id() const {
    std::string identity = countryCode;
    identity += unitSeparator;
    identity += name;
    identity += unitSeparator;
    identity += timeZoneIdentifier;
    return identity;
}

std::string WorldClockCity::identityKey() const { return canonical(id()); }

bool WorldClockCity::isValid() const {
    return !isBlank(name) && isKnownTimeZone(timeZoneIdentifier) && within(latitude, 90) && within(longitude, 180);
}

bool operator==(const WorldClockCity& a, const WorldClockCity& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude && canonical(a.name) == canonical(b.name) &&
           canonical(a.timeZoneIdentifier) == canonical(b.timeZoneIdentifier) &&
           canonical(a.countryCode) == canonical(b.countryCode);
}

bool operator==(const WorldClock& a, const WorldClock& b) {
    return a.id == b.id && a.city == b.city && a.showsInMenuBar == b.showsInMenuBar &&
           canonical(a.customLabel) == canonical(b.customLabel);
}

std::vector<WorldClock> WorldClock::normalizedList(const std::vector<WorldClock>& clocks) {
    std::vector<WorldClock> kept;
    std::set<platform::Uuid> keptIDs;
    std::set<std::string> keptPlaces;
    for (const auto& clock : clocks) {
        if (!clock.city.isValid()) continue;
        if (keptIDs.contains(clock.id)) continue;
        auto place = clock.city.identityKey();
        if (keptPlaces.contains(place)) continue;
        keptIDs.insert(clock.id);
        keptPlaces.insert(std::move(place));
        kept.push_back(clock);
    }
    return kept;
}

std::optional<std::size_t> indexOfWorldClock(const std::vector<WorldClock>& clocks, const platform::Uuid& id) {
    auto found = std::ranges::find(clocks, id, &WorldClock::id);
    if (found == clocks.end()) return std::nullopt;
    return std::size_t(found - clocks.begin());
}

bool listsWorldClockPlace(const std::vector<WorldClock>& clocks, const std::string& identityKey) {
    return std::ranges::any_of(clocks, [&](const WorldClock& clock) { return clock.city.identityKey() == identityKey; });
}

std::optional<std::string> encodeWorldClocks(const std::vector<WorldClock>& clocks) {
    Json array = Json::array();
    for (const auto& clock : clocks) {
        array.push_back(Json{{"id", clock.id.string()},
                             {"city", cityJson(clock.city)},
                             {"customLabel", clock.customLabel},
                             {"showsInMenuBar", clock.showsInMenuBar}});
    }
    try {
        return array.dump();
    } catch (const Json::type_error&) {
        return std::nullopt;  // a text that is not valid UTF-8
    }
}

std::optional<std::vector<WorldClock>> decodeWorldClocks(std::string_view json) {
    Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!document.is_array()) return std::nullopt;
    std::vector<WorldClock> clocks;
    try {
        for (const auto& element : document) clocks.push_back(clockFromJson(element));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    return clocks;
}

}  // namespace pelorix

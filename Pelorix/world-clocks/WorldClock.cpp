/*
 * Converts world clocks to and from JSON, compares and hashes them, and reduces a list to valid
 * clocks without duplicates. Decoding works element by element: the readers throw
 * std::invalid_argument for a bad element, and decodeWorldClocks catches it and goes on with the
 * next. It checks shapes and types only, so a decoded list still has to pass through
 * normalizedList, which applies the rules for coordinates, zones and uniqueness. Equality and
 * hashing cover the same fields and put texts through canonicalText, so a field added to one must
 * be added to the other.
 */
#include "Pelorix/world-clocks/WorldClock.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "Pelorix/world-clocks/WorldClockText.h"

namespace pelorix {

namespace {

using worldclocks::canonicalText;
using Json = nlohmann::json;
// Written in field order, as the record declares them; readers take any order.
using OrderedJson = nlohmann::ordered_json;

// Keeps the joined fields apart: without it, "AB" followed by "C" and "A" followed by "BC" would
// give the same identity.
constexpr char unitSeparator = '\x1F';

// Both ends count as inside: latitude 90 and longitude -180 pass, NaN and the infinities do not.
bool within(double value, double limit) {
    return std::isfinite(value) && value >= -limit && value <= limit;
}

// The keys must match those cityFromJson asks for; one renamed on a single side would make
// decoding drop every clock written this way.
OrderedJson cityJson(const WorldClockCity& city) {
    return OrderedJson{{"name", city.name},
                       {"timeZoneIdentifier", city.timeZoneIdentifier},
                       {"countryCode", city.countryCode},
                       {"latitude", city.latitude},
                       {"longitude", city.longitude}};
}

// isKind points to one of Json's own type tests, so one lookup serves strings, numbers, booleans
// and objects. A key holding null fails like a missing one. Testing before get matters, since a
// mismatch there would throw a Json type_error, which decodeWorldClocks does not catch. The
// returned reference points into object and must not outlive it.
const Json& member(const Json& object, const char* key, bool (Json::*isKind)() const noexcept) {
    auto found = object.find(key);
    if (found == object.end() || !((*found).*isKind)()) throw std::invalid_argument(key);
    return *found;
}

// The number test accepts integers, so a latitude stored as 52 reads as 52.0. Ranges are not
// checked here: a latitude of 200 decodes, and normalizedList then drops the clock.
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

// Coordinates are not part of the identity, so two entries with equal texts but slightly different
// positions are one place, although operator== tells them apart.
std::string WorldClockCity::id() const {
    std::string identity = countryCode;
    identity += unitSeparator;
    identity += name;
    identity += unitSeparator;
    identity += timeZoneIdentifier;
    return identity;
}

std::string WorldClockCity::identityKey() const {
    return canonicalText(id());
}

bool WorldClockCity::isValid() const {
    return !worldclocks::isBlankText(name) && worldclocks::isRecognisedTimeZone(timeZoneIdentifier) &&
           within(latitude, 90) && within(longitude, 180);
}

// Coordinates must match exactly, with no tolerance. A city with a NaN coordinate does not even
// equal itself.
bool operator==(const WorldClockCity& a, const WorldClockCity& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude && canonicalText(a.name) == canonicalText(b.name) &&
           canonicalText(a.timeZoneIdentifier) == canonicalText(b.timeZoneIdentifier) &&
           canonicalText(a.countryCode) == canonicalText(b.countryCode);
}

bool operator==(const WorldClock& a, const WorldClock& b) {
    return a.id == b.id && a.city == b.city && a.showsInMenuBar == b.showsInMenuBar &&
           canonicalText(a.customLabel) == canonicalText(b.customLabel);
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
        // An id and a place are recorded only once the clock has passed all tests, so a dropped
        // clock reserves neither. For (id 1, Berlin), (id 2, Berlin), (id 2, Paris) the second
        // goes for its place and the third stays, because id 2 was never recorded.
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

// The key has to come from WorldClockCity::identityKey; a plain id() can miss a place spelled with
// combining marks.
bool listsWorldClockPlace(const std::vector<WorldClock>& clocks, const std::string& identityKey) {
    return std::ranges::any_of(clocks,
                               [&](const WorldClock& clock) { return clock.city.identityKey() == identityKey; });
}

std::optional<std::string> encodeWorldClocks(const std::vector<WorldClock>& clocks) {
    OrderedJson array = OrderedJson::array();
    for (const auto& clock : clocks) {
        // A coordinate that is not finite is written as null, which the number test refuses when
        // the list is read back.
        array.push_back(OrderedJson{{"id", clock.id.string()},
                                    {"city", cityJson(clock.city)},
                                    {"customLabel", clock.customLabel},
                                    {"showsInMenuBar", clock.showsInMenuBar}});
    }
    try {
        // Text encoding is checked here, not while the array is built, so one bad text in any
        // clock makes the whole list fail.
        return array.dump();
    } catch (const OrderedJson::type_error&) {
        return std::nullopt;  // a text that is not valid UTF-8
    }
}

std::optional<std::vector<WorldClock>> decodeWorldClocks(std::string_view json) {
    // With exceptions off, malformed text gives a discarded value, which is not an array, so it
    // ends as none just like a JSON object would. "[]" gives an empty list instead.
    Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!document.is_array()) return std::nullopt;
    std::vector<WorldClock> clocks;
    for (const auto& element : document) {
        try {
            clocks.push_back(clockFromJson(element));
        } catch (const std::invalid_argument&) {
            continue;  // only this element is damaged
        }
    }
    return clocks;
}

}  // namespace pelorix

namespace {

// The shifted copies of the seed make the result depend on the order in which values are mixed in,
// so callers must keep a fixed order.
std::size_t combined(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// +0.0 for -0.0, which compares equal to it.
std::size_t coordinateHash(double value) {
    return std::hash<double>{}(value == 0 ? 0.0 : value);
}

}  // namespace

std::size_t std::hash<pelorix::WorldClockCity>::operator()(const pelorix::WorldClockCity& city) const {
    using pelorix::worldclocks::canonicalText;
    std::size_t seed = std::hash<std::string>{}(canonicalText(city.name));
    seed = combined(seed, std::hash<std::string>{}(canonicalText(city.timeZoneIdentifier)));
    seed = combined(seed, std::hash<std::string>{}(canonicalText(city.countryCode)));
    seed = combined(seed, coordinateHash(city.latitude));
    return combined(seed, coordinateHash(city.longitude));
}

std::size_t std::hash<pelorix::WorldClock>::operator()(const pelorix::WorldClock& clock) const {
    std::size_t seed = std::hash<pelorix::WorldClockCity>{}(clock.city);
    // The id goes in byte by byte, each step building on the seed left by the one before.
    for (auto byte : clock.id.bytes) seed = combined(seed, byte);
    seed = combined(seed, std::hash<std::string>{}(pelorix::worldclocks::canonicalText(clock.customLabel)));
    return combined(seed, std::size_t(clock.showsInMenuBar));
}

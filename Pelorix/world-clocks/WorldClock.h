#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Uuid.h"

namespace pelorix {

// A place whose time the user wants to see. Texts compare under Unicode canonical equivalence:
// a precomposed accented letter equals the same letter written with a combining mark.
struct WorldClockCity {
    std::string name;
    std::string timeZoneIdentifier;  // IANA, exactly as stored
    std::string countryCode;         // may be empty
    double latitude = 0;             // degrees, north positive
    double longitude = 0;            // degrees, east positive

    // The place's identity: country code, U+001F, name, U+001F, time-zone identifier, untrimmed.
    std::string id() const;
    // The identity in one canonical form, so that equivalent spellings give equal keys.
    std::string identityKey() const;
    // A name that is not blank, a time zone the time-zone database knows, and coordinates that
    // are finite and on the globe.
    bool isValid() const;

    friend bool operator==(const WorldClockCity& a, const WorldClockCity& b);
};

struct WorldClock {
    platform::Uuid id;  // fixed at creation
    WorldClockCity city;
    std::string customLabel;  // as typed; empty means none
    bool showsInMenuBar = false;

    // Keeps clocks whose place is valid and drops any whose id or place identity occurred earlier;
    // order kept, first occurrence wins. Every list that is stored or published goes through it.
    static std::vector<WorldClock> normalizedList(const std::vector<WorldClock>& clocks);

    friend bool operator==(const WorldClock& a, const WorldClock& b);
};

// Where the clock with this id stands in the list, if it is there.
std::optional<std::size_t> indexOfWorldClock(const std::vector<WorldClock>& clocks, const platform::Uuid& id);
// Whether a clock of the list is for the place with this identity key.
bool listsWorldClockPlace(const std::vector<WorldClock>& clocks, const std::string& identityKey);

// The stored form of a list: a JSON array of clock objects. Encoding fails (none) only for texts
// that are not valid UTF-8.
std::optional<std::string> encodeWorldClocks(const std::vector<WorldClock>& clocks);
// The clocks of a stored array. An element with a missing key, a value of the wrong type or a bad
// id is left out on its own: one damaged element must not hide, and at the next write erase, every
// other clock the user has. A value that is not a JSON array is unusable (none). The result is not
// yet normalised.
std::optional<std::vector<WorldClock>> decodeWorldClocks(std::string_view json);

}  // namespace pelorix

// Hashes that agree with the equalities above: texts hash in their composed form, and 0.0 and
// -0.0 hash alike.
template <>
struct std::hash<pelorix::WorldClockCity> {
    std::size_t operator()(const pelorix::WorldClockCity& city) const;
};
template <>
struct std::hash<pelorix::WorldClock> {
    std::size_t operator()(const pelorix::WorldClock& clock) const;
};

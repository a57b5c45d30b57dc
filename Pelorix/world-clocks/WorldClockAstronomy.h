#pragma once

#include <chrono>
#include <optional>

#include "Pelorix/world-clocks/CalendarSettings.h"
#include "Pelorix/world-clocks/WorldClock.h"

namespace pelorix {

using Instant = std::chrono::system_clock::time_point;

// When the Sun and the Moon rise and set during one local day at a place; an absent instant means
// that crossing does not happen that day (polar day or night, a Moon that sets after midnight …).
struct WorldClockAstronomyEvents {
    std::optional<Instant> sunrise;
    std::optional<Instant> sunset;
    std::optional<Instant> moonrise;
    std::optional<Instant> moonset;

    static const WorldClockAstronomyEvents& unavailable();
    friend bool operator==(const WorldClockAstronomyEvents&, const WorldClockAstronomyEvents&) = default;
};

enum class CelestialBody { sun, moon };

struct EquatorialCoordinates {
    double declination = 0;     // radians
    double rightAscension = 0;  // radians
};

struct InstantInterval {
    Instant start;
    Instant end;
};

struct RiseAndSet {
    std::optional<Instant> rise;
    std::optional<Instant> set;
};

// Altitudes (radians) at which a body counts as on the horizon: the Sun's upper limb with
// refraction, and the Moon's with refraction less its parallax.
inline constexpr double sunAltitudeThreshold = -0.014538592669112765;   // -0.833°
inline constexpr double moonAltitudeThreshold = 0.0023212879051524586;  // +0.133°

// The events of the clock's local calendar day (23 or 25 hours across a daylight-saving change)
// that holds `now`, whatever day it is for the viewer; all absent for a zone the system does not know.
WorldClockAstronomyEvents worldClockAstronomyEvents(const WorldClockCity& city, Instant now,
                                                    const CalendarSettings& calendar);
// The local calendar day in the zone that holds `now`; none for a zone the system does not know.
std::optional<InstantInterval> worldClockLocalDay(const std::string& timeZoneIdentifier, Instant now,
                                                  const CalendarSettings& calendar);

// The first upward and the first downward crossing of `altitudeThreshold` within the window,
// found in 300-second steps and refined by 24 halvings. Latitude and longitude in degrees,
// north and east positive.
RiseAndSet riseAndSet(CelestialBody body, const InstantInterval& window, double altitudeThreshold, double latitude,
                      double longitude);

// Low-precision positions for a day number counted from J2000.0 (2000-01-01 12:00 UTC).
EquatorialCoordinates sunEquatorialCoordinates(double daysSinceJ2000);
EquatorialCoordinates moonEquatorialCoordinates(double daysSinceJ2000);
// The body's altitude in radians, without parallax or refraction.
double celestialAltitude(CelestialBody body, Instant at, double latitude, double longitude);

}  // namespace pelorix

/*
 * Finds when the Sun and the Moon cross the horizon during a clock's local day.
 * worldClockAstronomyEvents takes the bounds of that day from an ICU calendar and hands the same
 * window to riseAndSet once for each body. The scan there samples altitudeAt, which turns a time
 * into a day number, the day number into a position in the sky, and that into a height above the
 * horizon at the place. Times inside are seconds since 1970 held as double; angles are radians,
 * except latitude and longitude, which arrive in degrees.
 */
#include "Pelorix/world-clocks/WorldClockAstronomy.h"

#include <cmath>
#include <numbers>

#include "Pelorix/world-clocks/IcuCalendar.h"

namespace pelorix {

namespace {

constexpr double rad = std::numbers::pi / 180;
// Obliquity of the ecliptic, 23.4397°.
constexpr double sinObliquity = 0.39778370349342274;
// This cosine and the sine above belong to one angle and have to change together.
constexpr double cosObliquity = 0.9174792233260962;
constexpr double perihelionLongitude = 1.796593062783907;  // 102.9372°
// Two crossings within one step leave the same sign at both ends and go unseen, so a longer step
// would miss more short appearances.
constexpr double scanStep = 300;                           // seconds
// 300 seconds halved 24 times leaves a bracket of about 0.000018 seconds.
constexpr int halvings = 24;

double secondsSinceEpoch(Instant instant) {
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

// Rounded up, so that an instant found at or after a crossing stays at or after it.
Instant instantAt(double seconds) {
    return Instant(std::chrono::ceil<Instant::duration>(std::chrono::duration<double>(seconds)));
}

// 2440587.5 is the Julian date of 1970-01-01 00:00 UTC and 2451545 that of J2000.0. For 946728000
// seconds: 10957.5 + 2440587.5 - 2451545 = 0.
double daysSinceJ2000(double seconds) {
    return seconds / 86400 + 2440587.5 - 2451545;
}

double altitudeAt(CelestialBody body, double seconds, double latitude, double longitude) {
    const double d = daysSinceJ2000(seconds);
    const auto position = body == CelestialBody::sun ? sunEquatorialCoordinates(d) : moonEquatorialCoordinates(d);
    // The angle grows by a little over one turn a day and is not reduced, which does no harm
    // because it is used only inside a cosine. East longitude adds to it.
    const double siderealAngle = rad * (280.16 + 360.9856235 * d) + rad * longitude;
    const double hourAngle = siderealAngle - position.rightAscension;
    const double phi = rad * latitude;
    return std::asin(std::sin(phi) * std::sin(position.declination) +
                     std::cos(phi) * std::cos(position.declination) * std::cos(hourAngle));
}

// Halves the bracket [lo, hi] around a crossing and returns its later end, the first bisection
// point at or after the crossing; a rising crossing has lo below and hi above, a setting one the
// reverse. An altitude that is not a number counts as below.
template <typename IsAbove>
double bisect(double lo, double hi, IsAbove isAbove, bool rising) {
    for (int i = 0; i < halvings; ++i) {
        const double mid = (lo + hi) / 2;
        // Equality covers both directions: for a rise, "above" means the crossing is behind mid;
        // for a set, "not above" does. With a rise in [0, 300] and the body up at 150, hi becomes
        // 150 and the next test is at 75.
        if (isAbove(mid) == rising) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

}  // namespace

const WorldClockAstronomyEvents& WorldClockAstronomyEvents::unavailable() {
    static const WorldClockAstronomyEvents none;
    return none;
}

EquatorialCoordinates sunEquatorialCoordinates(double d) {
    const double meanAnomaly = rad * (357.5291 + 0.98560028 * d);
    const double center =
        rad * (1.9148 * std::sin(meanAnomaly) + 0.02 * std::sin(2 * meanAnomaly) + 0.0003 * std::sin(3 * meanAnomaly));
    // Adding half a turn changes the Earth's direction seen from the Sun into the Sun's seen from
    // the Earth. At d = 0 the sum is about 640.4°, the same direction as 280.4°, which gives a
    // declination near -23°.
    const double longitude = meanAnomaly + center + perihelionLongitude + std::numbers::pi;
    return {std::asin(sinObliquity * std::sin(longitude)),
            std::atan2(std::sin(longitude) * cosObliquity, std::cos(longitude))};
}

// Longitude and latitude each get a single sine term, so the latitude stays within 5.128° of the
// ecliptic. With latitude 0 the returned formulas become those used for the Sun.
EquatorialCoordinates moonEquatorialCoordinates(double d) {
    const double meanLongitude = rad * (218.316 + 13.176396 * d);
    const double meanAnomaly = rad * (134.963 + 13.064993 * d);
    const double nodeDistance = rad * (93.272 + 13.22935 * d);
    const double longitude = meanLongitude + 0.10976375665792339 * std::sin(meanAnomaly);  // 6.289°
    const double latitude = 0.08950048404226922 * std::sin(nodeDistance);                  // 5.128°
    return {std::asin(std::sin(latitude) * cosObliquity + std::cos(latitude) * sinObliquity * std::sin(longitude)),
            std::atan2(std::sin(longitude) * cosObliquity - std::tan(latitude) * sinObliquity, std::cos(longitude))};
}

double celestialAltitude(CelestialBody body, Instant at, double latitude, double longitude) {
    return altitudeAt(body, secondsSinceEpoch(at), latitude, longitude);
}

RiseAndSet riseAndSet(CelestialBody body, const InstantInterval& window, double altitudeThreshold, double latitude,
                      double longitude) {
    // An altitude equal to the threshold counts as up, as in the sign tests of the loop; the two
    // must agree or bisect would close in on the wrong end.
    auto above = [&](double seconds) { return altitudeAt(body, seconds, latitude, longitude) >= altitudeThreshold; };
    auto relative = [&](double seconds) { return altitudeAt(body, seconds, latitude, longitude) - altitudeThreshold; };
    RiseAndSet result;
    const double end = secondsSinceEpoch(window.end);
    double from = secondsSinceEpoch(window.start);
    if (!(from < end)) return result;
    double before = relative(from);
    while (!(result.rise && result.set)) {
        // The last step is cut at the window's end: a window of 700 seconds is sampled at 0, 300,
        // 600 and 700.
        const double to = std::min(from + scanStep, end);
        if (!(to > from)) break;
        const double after = relative(to);
        // Only a change of sign counts, so a body already up at the start has no rise until it has
        // set. The set may therefore come before the rise.
        if (before < 0 && after >= 0 && !result.rise) result.rise = instantAt(bisect(from, to, above, true));
        if (before >= 0 && after < 0 && !result.set) result.set = instantAt(bisect(from, to, above, false));
        from = to;
        if (!(from < end)) break;
        before = after;
    }
    return result;
}

std::optional<InstantInterval> worldClockLocalDay(const std::string& timeZoneIdentifier, Instant now,
                                                  const CalendarSettings& calendar) {
    auto zone = worldclocks::recognisedTimeZone(timeZoneIdentifier);
    if (!zone) return std::nullopt;
    auto local = worldclocks::calendarInZone(*worldclocks::viewerCalendar(calendar), *zone);
    UErrorCode status = U_ZERO_ERROR;
    local->setTime(UDate(secondsSinceEpoch(now) * 1000), status);
    for (auto field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) local->set(field, 0);
    const UDate start = local->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Adds a calendar day, not 24 hours, so the end is right for days of 23 or 25 hours too. A
    // failure here stays in status and is caught by the check after getTime.
    local->add(UCAL_DATE, 1, status);
    UDate end = local->getTime(status);
    if (U_FAILURE(status)) end = start + 86400000.0;  // no next day from the calendar: 24 hours
    return InstantInterval{instantAt(start / 1000), instantAt(end / 1000)};
}

WorldClockAstronomyEvents worldClockAstronomyEvents(const WorldClockCity& city, Instant now,
                                                    const CalendarSettings& calendar) {
    auto day = worldClockLocalDay(city.timeZoneIdentifier, now, calendar);
    if (!day) return WorldClockAstronomyEvents::unavailable();
    const auto sun = riseAndSet(CelestialBody::sun, *day, sunAltitudeThreshold, city.latitude, city.longitude);
    const auto moon = riseAndSet(CelestialBody::moon, *day, moonAltitudeThreshold, city.latitude, city.longitude);
    // All four fields have one type, so a swapped order would still compile; it must follow the
    // declaration: sunrise, sunset, moonrise, moonset.
    return {sun.rise, sun.set, moon.rise, moon.set};
}

}  // namespace pelorix

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/WorldClockAstronomy.h"

namespace pelorix {
namespace {

using std::chrono::hours;

using Seconds = std::optional<double>;
constexpr std::nullopt_t never = std::nullopt;

Instant at(double unixSeconds) {
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(unixSeconds)));
}

double unixSeconds(Instant instant) {
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

CalendarSettings calendarIn(const char* zone) {
    return {"gregorian", zone};
}

struct Day {
    const char* name;
    WorldClockCity city;
    double localNoon;  // Unix seconds
    // Sunrise, sunset, moonrise, moonset.
    std::array<Seconds, 4> modelCrossings;
    std::array<Seconds, 4> ephemeris;
};

// Places and days with two sets of values computed apart from this code. modelCrossings: the same
// low-precision Sun and Moon positions solved for their threshold crossings by a 60-second scan and
// 60 halvings in double precision. ephemeris: a full-precision ephemeris with refraction, the
// Sun's centre at -50', the Moon's topocentric upper limb at -34'.
const std::vector<Day>& days() {
    static const std::vector<Day> table{
        {"equator at the March equinox",
         {"Kampala", "Africa/Kampala", "UG", 0.0, 32.58},
         1742461200,
         {1742442860.986, 1742486451.869, 1742503275.513, 1742458462.276},
         {1742442829.013, 1742486418.857, 1742502917.700, 1742458146.127}},
        {"Tokyo in January",
         {"Tokyo", "Asia/Tokyo", "JP", 35.6895, 139.6917},
         1736910000,
         {1736891458.670, 1736927462.429, 1736932379.550, 1736895712.334},
         {1736891426.025, 1736927459.601, 1736931987.664, 1736895268.626}},
        {"Tokyo on a day the Moon sets after midnight",
         {"Tokyo", "Asia/Tokyo", "JP", 35.6895, 139.6917},
         1736218800,
         {1736200318.558, 1736235816.749, 1736216238.595, never},
         {1736200292.853, 1736235811.963, 1736216067.432, never}},
        {"Tromso at midsummer",
         {"Troms\u00F8", "Europe/Oslo", "NO", 69.6496, 18.956},
         1750500000,
         {never, never, 1750537982.638, 1750528007.426},
         {never, never, 1750538965.890, 1750525705.277}},
        {"Reykjavik on the day of the Moon's largest error in 2026",
         {"Reykjav\u00EDk", "Atlantic/Reykjavik", "IS", 64.1466, -21.9426},
         1795780800,
         {1795775602.321, 1795795033.907, 1795798457.868, 1795794189.046},
         {1795775662.367, 1795794949.076, 1795801074.057, 1795792723.121}},
        {"New York on the 23-hour day",
         {"New York", "America/New_York", "US", 40.7128, -74.006},
         1741536000,
         {1741519079.006, 1741560991.278, 1741544133.661, 1741511398.428},
         {1741519014.059, 1741560993.790, 1741543955.587, 1741511236.271}},
        {"New York on the 25-hour day",
         {"New York", "America/New_York", "US", 40.7128, -74.006},
         1762102800,
         {1762082865.031, 1762120298.847, 1762114128.603, 1762070144.753},
         {1762082875.132, 1762120245.395, 1762114024.507, 1762069515.315}},
    };
    return table;
}

std::array<std::optional<Instant>, 4> eventsOf(const WorldClockAstronomyEvents& events) {
    return {events.sunrise, events.sunset, events.moonrise, events.moonset};
}

TEST(WorldClockAstronomy, EventsAreTheModelsCrossingsWithinASecond) {
    const char* eventNames[] = {"sunrise", "sunset", "moonrise", "moonset"};
    for (const auto& day : days()) {
        // The viewer is elsewhere: the window is the clock's own day.
        auto events = eventsOf(worldClockAstronomyEvents(day.city, at(day.localNoon), calendarIn("Pacific/Honolulu")));
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& expected = day.modelCrossings[i];
            ASSERT_EQ(events[i].has_value(), expected.has_value()) << day.name << " " << eventNames[i];
            if (!expected) continue;
            EXPECT_NEAR(unixSeconds(*events[i]), *expected, 1.0) << day.name << " " << eventNames[i];
        }
    }
}

// What the low-precision positions hold to, by latitude, as the README states it: the largest
// differences from a full ephemeris over every day of 2026 and 2027 at places in each band.
std::array<double, 4> toleranceInSeconds(double latitude) {
    const double degrees = std::abs(latitude);
    const double sun = degrees <= 62 ? 120 : 180;
    const double moon = degrees <= 45   ? 15 * 60
                        : degrees <= 56 ? 20 * 60
                        : degrees <= 62 ? 25 * 60
                        : degrees <= 66 ? 45 * 60
                                        : 60 * 60;
    return {sun, sun, moon, moon};
}

TEST(WorldClockAstronomy, EventsStayNearAFullEphemeris) {
    const char* eventNames[] = {"sunrise", "sunset", "moonrise", "moonset"};
    for (const auto& day : days()) {
        auto events = eventsOf(worldClockAstronomyEvents(day.city, at(day.localNoon), calendarIn("UTC")));
        const auto tolerance = toleranceInSeconds(day.city.latitude);
        for (std::size_t i = 0; i < 4; ++i) {
            // A crossing one side has and the other lacks is a difference too, not a row to pass over.
            ASSERT_EQ(events[i].has_value(), day.ephemeris[i].has_value()) << day.name << " " << eventNames[i];
            if (!events[i]) continue;
            EXPECT_NEAR(unixSeconds(*events[i]), *day.ephemeris[i], tolerance[i]) << day.name << " " << eventNames[i];
        }
    }
}

TEST(WorldClockAstronomy, LocalDayFollowsTheClocksZone) {
    struct Case {
        const char* zone;
        double instant;
        double start;
        double hoursLong;
    };
    const std::vector<Case> cases{
        {"America/New_York", 1741536000, 1741496400, 23},  // 2025-03-09, clocks go forward
        {"America/New_York", 1762102800, 1762056000, 25},  // 2025-11-02, clocks go back
        {"Asia/Tokyo", 1736910000, 1736866800, 24},
        // 2025-03-09 20:00 in New York is already 10 March in Tokyo: still New York's 9 March.
        {"America/New_York", 1741564800, 1741496400, 23},
    };
    for (const auto& testCase : cases) {
        auto window = worldClockLocalDay(testCase.zone, at(testCase.instant), calendarIn("Asia/Tokyo"));
        ASSERT_TRUE(window) << testCase.zone;
        EXPECT_EQ(unixSeconds(window->start), testCase.start) << testCase.zone;
        EXPECT_EQ(window->end - window->start, std::chrono::duration_cast<Instant::duration>(
                                                   std::chrono::duration<double, std::ratio<3600>>(testCase.hoursLong)))
            << testCase.zone;
    }
    EXPECT_FALSE(worldClockLocalDay("Mars/Olympus_Mons", at(1741536000), calendarIn("UTC")));
    WorldClockCity unknown{"Olympus", "Mars/Olympus_Mons", "", 18, -134};
    EXPECT_EQ(worldClockAstronomyEvents(unknown, at(1741536000), calendarIn("UTC")),
              WorldClockAstronomyEvents::unavailable());
}

TEST(WorldClockAstronomy, SearchReportsOnlyCrossingsInsideTheWindow) {
    const auto& tokyo = days()[1];
    const auto sunrise = *worldClockAstronomyEvents(tokyo.city, at(tokyo.localNoon), calendarIn("UTC")).sunrise;
    auto search = [&](Instant start, Instant end) {
        return riseAndSet(CelestialBody::sun, {start, end}, sunAltitudeThreshold, tokyo.city.latitude,
                          tokyo.city.longitude);
    };
    // Starting on the crossing counts as above: no rise, only the set that follows.
    auto fromSunrise = search(sunrise, sunrise + hours(20));
    EXPECT_FALSE(fromSunrise.rise);
    ASSERT_TRUE(fromSunrise.set);
    EXPECT_NEAR(unixSeconds(*fromSunrise.set), *tokyo.modelCrossings[1], 1.0);
    EXPECT_GE(celestialAltitude(CelestialBody::sun, sunrise, tokyo.city.latitude, tokyo.city.longitude),
              sunAltitudeThreshold);

    // A rise reported is the first point at or after the crossing.
    auto justBefore = search(sunrise - hours(1), sunrise + hours(1));
    ASSERT_TRUE(justBefore.rise);
    EXPECT_GE(celestialAltitude(CelestialBody::sun, *justBefore.rise, tokyo.city.latitude, tokyo.city.longitude),
              sunAltitudeThreshold);
    EXPECT_LT(celestialAltitude(CelestialBody::sun, *justBefore.rise - std::chrono::milliseconds(1),
                                tokyo.city.latitude, tokyo.city.longitude),
              sunAltitudeThreshold);

    EXPECT_EQ(search(sunrise, sunrise).rise, std::nullopt);
    EXPECT_EQ(search(sunrise + hours(1), sunrise).set, std::nullopt);
}

}  // namespace
}  // namespace pelorix

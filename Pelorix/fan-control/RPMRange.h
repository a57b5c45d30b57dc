#pragma once

#include <algorithm>
#include <cstdint>

namespace pelorix {

// A closed range of fan speeds in revolutions per minute, both ends included.
struct RPMRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    bool contains(std::int64_t rpm) const { return lower <= rpm && rpm <= upper; }
    std::int64_t clamped(std::int64_t rpm) const { return std::clamp(rpm, lower, std::max(lower, upper)); }

    friend bool operator==(const RPMRange&, const RPMRange&) = default;
};

// The limits fan control shares with the helper: speeds from 1 to 100000, temperatures below 150
// degrees Celsius, readings used only while less than 15000 ms old.
inline constexpr std::int64_t fanControlMaximumRPM = 100000;
inline constexpr double fanControlTemperatureLimit = 150;
inline constexpr std::int64_t fanControlReadingLifetimeMilliseconds = 15000;
inline constexpr std::size_t fanControlMaximumFans = 10;

}  // namespace pelorix

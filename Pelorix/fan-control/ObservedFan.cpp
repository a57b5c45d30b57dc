/*
 * Checks a fan's readings and derives its index and whole-number speed range, which exists only
 * for a fan that passes the validity check.
 */
#include "Pelorix/fan-control/ObservedFan.h"

#include <cmath>

#include "Pelorix/fan-control/FanControlText.h"

namespace pelorix {

namespace {

constexpr std::string_view fanIDPrefix = "smc:F";

// An absent reading passes; NaN, infinity and negative speeds fail.
bool isUsableSpeed(const std::optional<double>& rpm) {
    return !rpm || (std::isfinite(*rpm) && *rpm >= 0);
}

}  // namespace

bool isCanonicalFanID(std::string_view fanID) {
    return fanID.size() == fanIDPrefix.size() + 1 && fanID.starts_with(fanIDPrefix) && fanID.back() >= '0' &&
           fanID.back() <= '9';
}

bool ObservedFan::isValid() const {
    if (isBlankText(id) || isBlankText(name)) return false;
    if (!isUsableSpeed(speedRPM) || !isUsableSpeed(minimumRPM) || !isUsableSpeed(maximumRPM)) return false;
    return !(minimumRPM && maximumRPM && *maximumRPM < *minimumRPM);
}

std::optional<int> ObservedFan::smcIndex(std::string_view id) {
    if (!isCanonicalFanID(id)) return std::nullopt;
    return id.back() - '0';
}

std::optional<RPMRange> ObservedFan::controllableRPMRange() const {
    if (!isValid() || !minimumRPM || !maximumRPM) return std::nullopt;
    if (!(*minimumRPM > 0) || *maximumRPM > double(fanControlMaximumRPM)) return std::nullopt;
    // Rounding inward keeps both ends within the measured limits: 1200.4 and 5999.6 give
    // 1201...5999.
    auto low = static_cast<std::int64_t>(std::ceil(*minimumRPM));
    auto high = static_cast<std::int64_t>(std::floor(*maximumRPM));
    // Limits between two neighbouring whole numbers cross: 1200.2 and 1200.8 give 1201 and 1200.
    if (high < low) return std::nullopt;
    return RPMRange{low, high};
}

}  // namespace pelorix

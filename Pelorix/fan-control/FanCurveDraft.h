#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Pelorix/fan-control/FanTemperatureCurve.h"

namespace pelorix {

// One fan's temperature curve as the user types it. The temperatures are written and read in
// the draft's locale (a locale name such as "de_DE"), so a comma-decimal user types 72,5.
struct FanCurveDraft {
    std::string fanID;
    std::string sourceID;
    std::string startTemperature;
    std::string fullSpeedTemperature;
    std::string locale;

    // The draft of a curve, its temperatures in the locale's shortest decimal form without
    // grouping; empty texts without a curve.
    static FanCurveDraft make(const std::optional<FanTemperatureCurve>& curve, std::string fanID, std::string locale);

    // The curve the texts describe: both temperatures read, a source that is not blank (kept as
    // typed), and 0 <= start < full speed < 150; otherwise none.
    std::optional<FanTemperatureCurve> curve() const;

    // One temperature: the whole text after trimming white space, read as a decimal number in
    // the locale with no group separators; none for anything else.
    static std::optional<double> parseTemperature(std::string_view text, std::string_view locale);

    friend bool operator==(const FanCurveDraft&, const FanCurveDraft&) = default;
};

}  // namespace pelorix

#include "Pelorix/modules/PercentTexts.h"

#include <cmath>

namespace pelorix {
namespace {

// NaN fails both comparisons.
std::optional<int> wholePercent(double fraction) {
    if (!(fraction >= 0 && fraction <= 1)) return std::nullopt;
    return static_cast<int>(std::round(fraction * 100));
}

}  // namespace

std::string percentText(double fraction) {
    auto percent = wholePercent(fraction);
    return percent ? std::to_string(*percent) + "%" : "\u2014";
}

std::string spokenPercentText(double fraction) {
    auto percent = wholePercent(fraction);
    return percent ? std::to_string(*percent) + " percent" : "unavailable";
}

std::optional<PercentValueAndUnit> percentValueAndUnitText(double fraction) {
    auto percent = wholePercent(fraction);
    if (!percent) return std::nullopt;
    return PercentValueAndUnit{std::to_string(*percent), "%"};
}

}  // namespace pelorix

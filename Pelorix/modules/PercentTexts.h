#pragma once

#include <optional>
#include <string>

namespace pelorix {

// Texts of fractions as whole percents, the same everywhere. A fraction is valid from 0 to 1
// (negative zero counts as 0); negative, larger, NaN and infinite fractions have no percent.

// "42%", or "—" (an em dash) for an invalid fraction.
std::string percentText(double fraction);

// "42 percent", or "unavailable", for accessibility labels.
std::string spokenPercentText(double fraction);

struct PercentValueAndUnit {
    std::string value;
    std::string unit;
    friend bool operator==(const PercentValueAndUnit&, const PercentValueAndUnit&) = default;
};

// "42" and "%" apart, for the large figure of a hero stage; none for an invalid fraction.
std::optional<PercentValueAndUnit> percentValueAndUnitText(double fraction);

}  // namespace pelorix

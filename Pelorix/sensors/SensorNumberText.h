#pragma once

#include <string>

namespace pelorix {

// Numbers in the sensors texts read the same whatever the user's locale: a full stop as decimal
// separator and no grouping.

// The value with a fixed number of decimals, rounded as printf's "%.Nf" rounds.
std::string fixedDecimalText(double value, int places);

// The shortest decimal form that reads back as the same double, with ".0" added to whole numbers
// (45.0, 46.75) and in exponent form below 0.0001 and from 10^16 up (1e-05).
std::string shortestDecimalText(double value);

}  // namespace pelorix

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelorix::platform {

// The user's region format (dates, times, first weekday) as a locale name for the formatting
// library ("en_GB", "de_DE", "sr_RS@latin"): the C library's time category, LC_ALL over LC_TIME
// over LANG, without the character set. Messages stay with the language; this is only the
// format. "C" and "POSIX" are the portable format; empty when none of the three is set.
using EnvironmentVariable = std::function<std::optional<std::string>(std::string_view name)>;
std::string regionFormatLocaleName(const EnvironmentVariable& environment);
// The same for this process's environment.
std::string currentRegionFormatLocaleName();

}  // namespace pelorix::platform

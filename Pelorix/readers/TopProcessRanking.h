#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Pelorix/readers/TopProcess.h"

namespace pelorix {

inline constexpr std::size_t maximumTopProcesses = 5;

// A process competing for a place in a Top Processes list. Memory ranks by whole resident bytes,
// every rate by its floating-point value; one list never mixes the two.
struct TopProcessCandidate {
    TopProcess process;
    std::variant<std::uint64_t, double> key;
};

// The one ranking rule of every Top Processes list: key larger first, then the case-folded name
// (full Unicode folding, compared by code point), then the process id, then the start time; the
// first five.
TopProcessesState rankTopProcesses(std::vector<TopProcessCandidate> candidates);

// Process names with leading and trailing white space and line breaks removed (the Unicode
// White_Space characters, in UTF-8).
std::string_view trimmedProcessName(std::string_view name);

}  // namespace pelorix

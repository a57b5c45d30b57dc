#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelorix::nettop {

// The command line the bandwidth reader starts the tool with:
//   -P -L 0 -d -x -n -t external -s 1 -J bytes_in,bytes_out
// -P (one row per process), -d (bytes of each sample, not totals), -x (plain numbers) and -n (no
// address lookups) describe the only output this tool has, so they are accepted and change
// nothing. -L is the number of samples (0: until stopped), -s the seconds between them, -t
// external leaves out loopback traffic, and -J must name exactly the two columns printed.
struct NettopOptions {
    std::uint64_t sampleCount = 0;  // 0: until stopped
    std::uint32_t intervalSeconds = 1;
    bool externalOnly = false;

    friend bool operator==(const NettopOptions&, const NettopOptions&) = default;
};

struct NettopUsageError {
    std::string message;
};

std::variant<NettopOptions, NettopUsageError> parseNettopOptions(const std::vector<std::string>& arguments);

}  // namespace pelorix::nettop

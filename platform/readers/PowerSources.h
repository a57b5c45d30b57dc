#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelorix::platform {

// One value of a power source's description, typed as the system hands it out: a truth value, a
// number or a text. Readers apply their own strict rules to it (a number where a truth value is
// expected counts as missing), so the types are kept apart instead of being read as text.
using PowerSourceValue = std::variant<bool, double, std::string>;

// A power source's description, keyed by the names its readers look for ("Type", "Is Present",
// "Current Capacity", "Power Source State" …).
using PowerSourceDescription = std::map<std::string, PowerSourceValue>;

// The power sources of the machine, in a stable order. A source the system lists but cannot
// describe is an absent description.
struct PowerSourceList {
    std::vector<std::optional<PowerSourceDescription>> descriptions;
};

// What the system says about its power sources at the time of the call; any thread.
class PowerSourceProviding {
public:
    virtual ~PowerSourceProviding() = default;

    // None when the power-source information itself cannot be read.
    virtual std::optional<PowerSourceList> powerSources() const = 0;

    // The charge-cycle count of the first internal battery that reports one: none when no
    // battery service exists; a service whose count is unreadable gives an absent value.
    struct CycleCountService {
        std::optional<PowerSourceValue> cycleCount;
    };
    virtual std::optional<CycleCountService> smartBattery() const = 0;
};

}  // namespace pelorix::platform

#pragma once

#include <chrono>
#include <concepts>
#include <optional>

namespace pelorix {

// The live value or values a hero stage shows at its leading edge.
template <typename S>
concept HeroStanding = std::equality_comparable<S> && std::copyable<S>;

// The arrival of a new standing: a stage derives its landing progress from landedAt and
// interpolates from the previous standing to the new one.
template <HeroStanding Standing>
struct HeroLanding {
    std::chrono::system_clock::time_point landedAt;
    std::optional<Standing> previousStanding;
    friend bool operator==(const HeroLanding&, const HeroLanding&) = default;
};

}  // namespace pelorix

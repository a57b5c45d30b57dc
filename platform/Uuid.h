#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorix::platform {

// A 128-bit universally unique identifier.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4) identifier from the system's random source.
    static Uuid random();
    // The 36-character 8-4-4-4-12 hexadecimal form in either case; anything else is none.
    static std::optional<Uuid> fromString(std::string_view text);
    // The 8-4-4-4-12 form in upper case.
    std::string string() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace pelorix::platform

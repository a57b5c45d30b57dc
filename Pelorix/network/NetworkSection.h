#pragma once

#include <string>
#include <variant>

namespace pelorix {

// A line with a symbol that an information section of the network popover shows in place of
// its readings.
struct NetworkSectionStatus {
    std::string symbolName;
    std::string text;
    friend bool operator==(const NetworkSectionStatus&, const NetworkSectionStatus&) = default;
};

// What an information section shows: its readings, or a status line.
template <typename Readings>
struct NetworkSectionContent {
    std::variant<Readings, NetworkSectionStatus> value;

    static NetworkSectionContent readings(Readings readings) { return {std::move(readings)}; }
    static NetworkSectionContent status(NetworkSectionStatus status) { return {std::move(status)}; }

    const Readings* readingsValue() const { return std::get_if<Readings>(&value); }
    const NetworkSectionStatus* statusValue() const { return std::get_if<NetworkSectionStatus>(&value); }

    friend bool operator==(const NetworkSectionContent&, const NetworkSectionContent&) = default;
};

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Pelorix/readers/TopProcess.h"

namespace pelorix {

// Which popover a Top Processes block is for, and so which measurement its rows must carry.
enum class TopProcessKind { cpu, memory, disk, network };

struct TopProcessRowValue {
    struct Single {
        std::string text;
        friend bool operator==(const Single&, const Single&) = default;
    };
    struct ThroughputDirections {
        std::string upload;
        std::string download;
        friend bool operator==(const ThroughputDirections&, const ThroughputDirections&) = default;
    };
    std::variant<Single, ThroughputDirections> value;
    friend bool operator==(const TopProcessRowValue&, const TopProcessRowValue&) = default;
};

struct TopProcessRowPresentation {
    ProcessIdentity id;
    // The process name on one line: control characters as visible escapes.
    std::string name;
    TopProcessRowValue value;
    std::string accessibilityLabel;

    // None when the measurement is of another kind or cannot be written as text.
    static std::optional<TopProcessRowPresentation> make(const TopProcess& process, TopProcessKind kind);

    friend bool operator==(const TopProcessRowPresentation&, const TopProcessRowPresentation&) = default;
};

// What the Top Processes block shows: rows, or a guidance line instead of them. Pure; the section
// view only lays it out.
struct TopProcessesPresentation {
    std::vector<TopProcessRowPresentation> rows;
    std::optional<std::string> guidance;  // present exactly when there are no rows

    static TopProcessesPresentation make(const TopProcessesState& state, TopProcessKind kind);
    static const TopProcessesPresentation& unavailable();

    friend bool operator==(const TopProcessesPresentation&, const TopProcessesPresentation&) = default;
};

}  // namespace pelorix

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelorix {

// What the network status item draws: the two rates as text, their two-direction graph, or both.
enum class NetworkMenuBarPresentation { text, graph, textAndGraph };

inline constexpr std::array<NetworkMenuBarPresentation, 3> allNetworkMenuBarPresentations{
    NetworkMenuBarPresentation::text, NetworkMenuBarPresentation::graph, NetworkMenuBarPresentation::textAndGraph};

constexpr std::string_view rawValue(NetworkMenuBarPresentation choice) {
    switch (choice) {
        case NetworkMenuBarPresentation::text: return "text";
        case NetworkMenuBarPresentation::graph: return "graph";
        case NetworkMenuBarPresentation::textAndGraph: return "textAndGraph";
    }
    return "text";
}

// The exact word; none for any other text.
constexpr std::optional<NetworkMenuBarPresentation> networkMenuBarPresentationFromRawValue(std::string_view word) {
    for (auto choice : allNetworkMenuBarPresentations) {
        if (rawValue(choice) == word) return choice;
    }
    return std::nullopt;
}

// The preferences keep the stored word; an unknown one reads as text.
inline NetworkMenuBarPresentation networkMenuBarPresentationFromStoredValue(std::string_view word) {
    return networkMenuBarPresentationFromRawValue(word).value_or(NetworkMenuBarPresentation::text);
}

// The settings page's option labels.
constexpr std::string_view optionLabel(NetworkMenuBarPresentation choice) {
    switch (choice) {
        case NetworkMenuBarPresentation::text: return "Text";
        case NetworkMenuBarPresentation::graph: return "Graph";
        case NetworkMenuBarPresentation::textAndGraph: return "Text and Graph";
    }
    return "Text";
}

inline NetworkMenuBarPresentation defaultMenuBarPresentation(std::type_identity<NetworkMenuBarPresentation>) {
    return NetworkMenuBarPresentation::text;
}
inline bool showsSymbol(NetworkMenuBarPresentation) { return false; }
inline bool showsBar(NetworkMenuBarPresentation) { return false; }
inline bool showsText(NetworkMenuBarPresentation choice) { return choice != NetworkMenuBarPresentation::graph; }
inline bool showsGraph(NetworkMenuBarPresentation choice) { return choice != NetworkMenuBarPresentation::text; }

}  // namespace pelorix

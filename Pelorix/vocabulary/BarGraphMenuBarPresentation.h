#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelorix {

// The menu-bar choices of the modules that draw one fraction as a bar, a graph of its history, or
// both. Each module has its own enumeration with these same cases, words and rules.
enum class CPUMenuBarPresentation { bar, graph, barAndGraph };
enum class GPUMenuBarPresentation { bar, graph, barAndGraph };
enum class MemoryMenuBarPresentation { bar, graph, barAndGraph };

template <typename P>
concept BarGraphMenuBarPresentation = std::is_same_v<P, CPUMenuBarPresentation> ||
                                      std::is_same_v<P, GPUMenuBarPresentation> ||
                                      std::is_same_v<P, MemoryMenuBarPresentation>;

template <BarGraphMenuBarPresentation P>
constexpr std::array<P, 3> allMenuBarPresentations() {
    return {P::bar, P::graph, P::barAndGraph};
}

template <BarGraphMenuBarPresentation P>
constexpr std::string_view rawValue(P choice) {
    switch (choice) {
        case P::bar: return "bar";
        case P::graph: return "graph";
        case P::barAndGraph: return "barAndGraph";
    }
    return "bar";
}

// The exact, case-sensitive word; none for any other text.
template <BarGraphMenuBarPresentation P>
constexpr std::optional<P> menuBarPresentationFromRawValue(std::string_view word) {
    for (P choice : allMenuBarPresentations<P>()) {
        if (rawValue(choice) == word) return choice;
    }
    return std::nullopt;
}

// The label of the settings pages' picker option.
template <BarGraphMenuBarPresentation P>
constexpr std::string_view optionLabel(P choice) {
    switch (choice) {
        case P::bar: return "Bar";
        case P::graph: return "Graph";
        case P::barAndGraph: return "Bar and Graph";
    }
    return "Bar";
}

// The choice the preferences load: the processor's choice also reads the words of earlier
// versions ("text" as the bar, "textAndGraph" as both); anything else unknown reads as the bar.
inline CPUMenuBarPresentation cpuMenuBarPresentationFromStoredValue(const std::optional<std::string>& storedValue) {
    if (!storedValue) return CPUMenuBarPresentation::bar;
    if (*storedValue == "text") return CPUMenuBarPresentation::bar;
    if (*storedValue == "textAndGraph") return CPUMenuBarPresentation::barAndGraph;
    return menuBarPresentationFromRawValue<CPUMenuBarPresentation>(*storedValue).value_or(CPUMenuBarPresentation::bar);
}

inline GPUMenuBarPresentation gpuMenuBarPresentationFromStoredValue(const std::optional<std::string>& storedValue) {
    if (!storedValue) return GPUMenuBarPresentation::bar;
    return menuBarPresentationFromRawValue<GPUMenuBarPresentation>(*storedValue).value_or(GPUMenuBarPresentation::bar);
}

// Absent or unknown words read as the bar.
inline MemoryMenuBarPresentation memoryMenuBarPresentationFromStoredValue(const std::optional<std::string>& storedValue) {
    if (!storedValue) return MemoryMenuBarPresentation::bar;
    return menuBarPresentationFromRawValue<MemoryMenuBarPresentation>(*storedValue)
        .value_or(MemoryMenuBarPresentation::bar);
}

inline CPUMenuBarPresentation defaultMenuBarPresentation(std::type_identity<CPUMenuBarPresentation>) {
    return CPUMenuBarPresentation::bar;
}
inline GPUMenuBarPresentation defaultMenuBarPresentation(std::type_identity<GPUMenuBarPresentation>) {
    return GPUMenuBarPresentation::bar;
}
inline MemoryMenuBarPresentation defaultMenuBarPresentation(std::type_identity<MemoryMenuBarPresentation>) {
    return MemoryMenuBarPresentation::bar;
}

template <BarGraphMenuBarPresentation P>
bool showsSymbol(P) {
    return false;
}
template <BarGraphMenuBarPresentation P>
bool showsText(P) {
    return false;
}
template <BarGraphMenuBarPresentation P>
bool showsBar(P choice) {
    return choice != P::graph;
}
template <BarGraphMenuBarPresentation P>
bool showsGraph(P choice) {
    return choice != P::bar;
}

}  // namespace pelorix

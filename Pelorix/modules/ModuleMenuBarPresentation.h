#pragma once

#include <concepts>
#include <functional>
#include <type_traits>

#include "platform/Subscription.h"

namespace pelorix {

// The user's choice of what a module's item shows. Most choices are enumerations, so the contract
// is answered by free functions found next to the type (argument-dependent lookup):
//   defaultMenuBarPresentation(std::type_identity<P>) -> P   the choice before the preferences are
//                                                            read, and inside The Ambrel for most modules
//   showsSymbol(p), showsText(p), showsBar(p), showsGraph(p) -> bool
template <typename P>
concept ModuleMenuBarPresentation = std::copyable<P> && std::equality_comparable<P> && requires(const P& choice) {
    { defaultMenuBarPresentation(std::type_identity<P>{}) } -> std::same_as<P>;
    { showsSymbol(choice) } -> std::same_as<bool>;
    { showsText(choice) } -> std::same_as<bool>;
    { showsBar(choice) } -> std::same_as<bool>;
    { showsGraph(choice) } -> std::same_as<bool>;
};

// A module's menu-bar choice as a stream: the current value at once, then every change.
template <typename Choice>
using MenuBarPresentationSubscribe = std::function<platform::Subscription(std::function<void(const Choice&)>)>;

template <ModuleMenuBarPresentation P>
P defaultPresentationOf() {
    return defaultMenuBarPresentation(std::type_identity<P>{});
}

// The elements a choice lays out, as plain flags for the layout code.
struct ModuleMenuBarElements {
    bool symbol = false;
    bool text = false;
    bool bar = false;
    bool graph = false;
    friend bool operator==(const ModuleMenuBarElements&, const ModuleMenuBarElements&) = default;
};

template <ModuleMenuBarPresentation P>
ModuleMenuBarElements menuBarElementsOf(const P& choice) {
    return {showsSymbol(choice), showsText(choice), showsBar(choice), showsGraph(choice)};
}

}  // namespace pelorix

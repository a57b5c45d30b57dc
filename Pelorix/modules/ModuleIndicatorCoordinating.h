#pragma once

#include <concepts>
#include <functional>

#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "platform/Geometry.h"
#include "platform/Task.h"

namespace pelorix {

// The per-module object behind a status item and its popover; main thread only. The module
// controller is its only caller and fixes when each operation is called.
template <typename Indicator, typename History>
class ModuleIndicatorCoordinating {
public:
    using IndicatorType = Indicator;
    using HistoryType = History;
    using State = typename Indicator::State;
    using MenuBarPresentation = typename Indicator::MenuBarPresentation;

    virtual ~ModuleIndicatorCoordinating() = default;

    // The state last received, after the coordinator's own adjustments.
    virtual State state() const = 0;
    virtual History history() const = 0;
    // The choice currently applied.
    virtual MenuBarPresentation menuBarPresentation() const = 0;
    // What the status item and segment views draw now.
    virtual ModuleIndicatorPresentation presentation() const = 0;

    // Called by a coordinator whose presentation changed outside publish(); the application
    // controller installs one for the modules that need it.
    virtual const std::function<void()>& didChange() const = 0;
    virtual void setDidChange(std::function<void()> didChange) = 0;

    // The module started; called before the sampling runtime starts.
    virtual void start() = 0;
    // The module stops; called before the sampling runtime stops.
    virtual void stop() = 0;
    // A new state from the sampling runtime, placeholders included.
    virtual void publish(const State& state) = 0;
    // The choice in effect from now on (the user's, or its Ambrel mapping while in The Ambrel).
    virtual void setMenuBarPresentation(const MenuBarPresentation& choice) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setPopoverPresented(bool presented) = 0;
    // The system is about to sleep; called synchronously, before prepareForSleep().
    virtual void systemWillSleep() = 0;
    // Awaited in a main-thread task started right after systemWillSleep().
    virtual platform::Task<void> prepareForSleep() = 0;
    virtual platform::Size popoverContentSize(double maximumHeight) = 0;
};

// An indicator whose Coordinator coordinates that very indicator. Checked apart from
// ModuleIndicator because most coordinators are templates over their indicator.
template <typename I>
concept ModuleIndicatorWithCoordinator =
    ModuleIndicator<I> &&
    std::derived_from<typename I::Coordinator, ModuleIndicatorCoordinating<I, typename I::Coordinator::HistoryType>>;

}  // namespace pelorix

#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleHistoryMetric.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/ModuleMeasurementState.h"
#include "Pelorix/modules/ModuleMenuBarPresentation.h"
#include "Pelorix/modules/ModuleTextMeasuring.h"
#include "Pelorix/modules/ModuleViewContent.h"
#include "platform/Uuid.h"
#include "platform/Geometry.h"

namespace pelorix {

class AppPreferences;
class ProductTelemetry;

// A module's indicator type is never instantiated: it is a traits type whose associated types,
// static constants and static functions tell the generic framework how to place, label, size and
// fill the module's status item. All members are static.
//
//   State, MenuBarPresentation, Coordinator        associated types
//   identity                                      ModuleIdentity
//   statusItemAutosaveName()                      e.g. "Quarvel.CPUUsageIndicator"
//   labelLetters()                                letters of the vertical label ("C","P","U"); empty for none
//   labelColumnWidth, horizontalInset, symbolWidth  points
//   textWidth(measuring)                          fixed width of the text element, 0 without text
//                                                 (modules that measure a sample text keep the result)
//   graphSlotCount                                slots of the mini graph
//   placeholderText()                             e.g. "Collecting CPU usage"
//   waitsForFirstMeasurement                      place the item only once the state is not collecting
//   ambrelMenuBarPresentation(choice)             the choice used while the module is an Ambrel segment
//   isAvailable(state)                            whether the module is available, judged from its state
//
// The Coordinator is checked separately (ModuleIndicatorWithCoordinator), because the coordinator
// of most modules is itself a template over the indicator.
template <typename I>
concept ModuleIndicator =
    ModuleMeasurementState<typename I::State> && ModuleMenuBarPresentation<typename I::MenuBarPresentation> &&
    requires(const typename I::State& state, const typename I::MenuBarPresentation& choice,
             const ModuleTextMeasuring& measuring) {
        typename I::Coordinator;
        { I::identity } -> std::convertible_to<ModuleIdentity>;
        { I::statusItemAutosaveName() } -> std::convertible_to<std::string>;
        { I::labelLetters() } -> std::convertible_to<std::vector<std::string>>;
        { I::labelColumnWidth } -> std::convertible_to<double>;
        { I::textWidth(measuring) } -> std::convertible_to<double>;
        { I::horizontalInset } -> std::convertible_to<double>;
        { I::symbolWidth } -> std::convertible_to<double>;
        { I::graphSlotCount } -> std::convertible_to<int>;
        { I::placeholderText() } -> std::convertible_to<std::string>;
        { I::waitsForFirstMeasurement } -> std::convertible_to<bool>;
        { I::ambrelMenuBarPresentation(choice) } -> std::same_as<typename I::MenuBarPresentation>;
        { I::isAvailable(state) } -> std::same_as<bool>;
    };

// An indicator whose coordinator keeps a history of its measurements (every monitor but the
// network's). Additionally:
//   state(state, processCollection, isCollecting) -> State   the state to publish while the given
//       top-process collection (std::optional<platform::Uuid>; none when no popover collects) is current
//   menuBarPresentation(state, history, choice) -> ModuleIndicatorPresentation   what the item
//       draws; history is the measurements oldest first
//   popoverContentSize(state) -> platform::Size
template <typename I>
concept ModuleHistoryIndicator =
    ModuleIndicator<I> && ModuleHistoryMetric<I> &&
    requires(const typename I::State& state, const std::vector<typename I::State::Measurement>& history,
             const typename I::MenuBarPresentation& choice, bool isCollecting) {
        { I::state(state, std::optional<platform::Uuid>{}, isCollecting) } -> std::same_as<typename I::State>;
        { I::menuBarPresentation(state, history, choice) } -> std::same_as<ModuleIndicatorPresentation>;
        { I::popoverContentSize(state) } -> std::same_as<platform::Size>;
    };

// The builders a module controller calls; declared by the indicator in its model header and
// defined in its views target, so the declaration needs no widget type:
//   menuBarPresentationPublisher(appPreferences)   the user's choice: delivers the current value on
//                                                  subscription and every change
//   makePopoverContent(coordinator, dismiss)       the popover body over the coordinator
//   makeSettingsContent(appPreferences, coordinator, productTelemetry)   the settings page body
template <typename I>
concept ModuleIndicatorBuilders =
    ModuleIndicator<I> && requires(AppPreferences& preferences, typename I::Coordinator& coordinator,
                                   std::function<void()> dismiss, ProductTelemetry& telemetry) {
        I::menuBarPresentationPublisher(preferences);
        { I::makePopoverContent(coordinator, dismiss) } -> std::convertible_to<std::unique_ptr<ModuleViewContent>>;
        {
            I::makeSettingsContent(preferences, coordinator, telemetry)
            } -> std::convertible_to<std::unique_ptr<ModuleViewContent>>;
    };

// The layout constants of an indicator as one value, so the status strip's layout and views need
// not be templates. textWidth is resolved with the given measuring.
struct ModuleIndicatorMetrics {
    std::vector<std::string> labelLetters;
    double labelColumnWidth = 0;
    double textWidth = 0;
    double horizontalInset = 0;
    double symbolWidth = 0;
    int graphSlotCount = 0;
    std::string placeholderText;
    friend bool operator==(const ModuleIndicatorMetrics&, const ModuleIndicatorMetrics&) = default;
};

template <ModuleIndicator I>
ModuleIndicatorMetrics metricsOf(const ModuleTextMeasuring& measuring) {
    return ModuleIndicatorMetrics{I::labelLetters(),    static_cast<double>(I::labelColumnWidth),
                                  I::textWidth(measuring), static_cast<double>(I::horizontalInset),
                                  static_cast<double>(I::symbolWidth), static_cast<int>(I::graphSlotCount),
                                  I::placeholderText()};
}

}  // namespace pelorix

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/GPUUtilization.h"
#include "Pelorix/vocabulary/BarGraphMenuBarPresentation.h"

namespace pelorix {

// The graphics module as the module framework sees it.
class GPUUtilizationViewModel;

struct GPUUtilizationIndicator : ModuleIndicatorDefaults<GPUMenuBarPresentation> {
    using State = GPUUtilizationState;
    using MenuBarPresentation = GPUMenuBarPresentation;
    using Coordinator = GPUUtilizationViewModel;

    static constexpr ModuleIdentity identity = ModuleIdentity::gpu;
    static std::string statusItemAutosaveName() { return "Quarvel.GPUUtilizationIndicator"; }
    static std::vector<std::string> labelLetters() { return {"G", "P", "U"}; }
    static constexpr double labelColumnWidth = 6;
    static std::string placeholderText() { return "Collecting GPU utilization"; }
    static constexpr bool waitsForFirstMeasurement = false;
    static bool isAvailable(const State&) { return true; }

    // Another graphics processor starts the history again.
    static bool isSameSeries(const GPUUtilizationSample& newest, const GPUUtilizationSample& last) {
        return newest.hardwareIdentifier == last.hardwareIdentifier;
    }

    // The graphics module has no top processes.
    static State state(const State& state, const std::optional<platform::Uuid>&, bool) { return state; }
    static ModuleIndicatorPresentation menuBarPresentation(const State& state,
                                                           const std::vector<GPUUtilizationSample>& history,
                                                           MenuBarPresentation choice);
    static platform::Size popoverContentSize(const State&) { return {320, 147}; }

    static std::unique_ptr<ModuleSampling<GPUUtilizationState>> makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                                   platform::WorkerThreads& workers);
    static MenuBarPresentationSubscribe<GPUMenuBarPresentation> menuBarPresentationPublisher(AppPreferences& preferences);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences,
                                                                  Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

// The graphics module's coordinator: the framework's usage view model over this indicator (a class
// of its own so that the indicator can name it before the indicator is complete).
class GPUUtilizationViewModel final : public ModuleUsageViewModel<GPUUtilizationIndicator> {
public:
    using ModuleUsageViewModel<GPUUtilizationIndicator>::ModuleUsageViewModel;
};

}  // namespace pelorix

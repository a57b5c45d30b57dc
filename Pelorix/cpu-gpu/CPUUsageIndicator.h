#pragma once

#include "Pelorix/cpu-gpu/CPUUsage.h"
#include "Pelorix/modules/MonitorIndicator.h"
#include "Pelorix/vocabulary/BarGraphMenuBarPresentation.h"
#include "platform/Subscription.h"

namespace pelorix {

// The processor module as the module framework sees it.
class CPUUsageViewModel;

struct CPUUsageIndicator : ModuleIndicatorDefaults<CPUMenuBarPresentation> {
    using State = CPUUsageState;
    using MenuBarPresentation = CPUMenuBarPresentation;
    using Coordinator = CPUUsageViewModel;

    static constexpr ModuleIdentity identity = ModuleIdentity::cpu;
    static std::string statusItemAutosaveName() { return "Quarvel.CPUUsageIndicator"; }
    static std::vector<std::string> labelLetters() { return {"C", "P", "U"}; }
    static constexpr double labelColumnWidth = 6;
    static std::string placeholderText() { return "Collecting CPU usage"; }
    static constexpr bool waitsForFirstMeasurement = false;
    static bool isAvailable(const State&) { return true; }

    // Another number of cores starts the history again.
    static bool isSameSeries(const CPUUsageSample& newest, const CPUUsageSample& last) {
        return newest.coreUsages.size() == last.coreUsages.size();
    }

    static State state(const State& state, const std::optional<platform::Uuid>& collection, bool isCollecting);
    static ModuleIndicatorPresentation menuBarPresentation(const State& state, const std::vector<CPUUsageSample>& history,
                                                           MenuBarPresentation choice);
    static platform::Size popoverContentSize(const State& state);

    // The processor popover's demand for per-process usage, one for the whole run; the sampler
    // reads through it and the view model begins and ends its collections.
    static std::shared_ptr<ProcessUsagePopoverDemand> processUsageDemand();
    static std::unique_ptr<ModuleSampling<CPUUsageState>> makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                             platform::WorkerThreads& workers);

    // The user's choice from the preferences: the current value at once, then every change.
    static MenuBarPresentationSubscribe<CPUMenuBarPresentation> menuBarPresentationPublisher(AppPreferences& preferences);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences,
                                                                  Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

// The processor module's coordinator: the framework's usage view model over this indicator (a class
// of its own so that the indicator can name it before the indicator is complete).
class CPUUsageViewModel final : public ModuleUsageViewModel<CPUUsageIndicator> {
public:
    using ModuleUsageViewModel<CPUUsageIndicator>::ModuleUsageViewModel;
};

}  // namespace pelorix

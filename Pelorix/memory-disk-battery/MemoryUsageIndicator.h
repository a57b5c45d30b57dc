#pragma once

#include "Pelorix/memory-disk-battery/MemoryUsage.h"
#include "Pelorix/modules/MonitorIndicator.h"
#include "Pelorix/vocabulary/BarGraphMenuBarPresentation.h"

namespace pelorix {

class MemoryUsageViewModel;

// The memory module as the module framework sees it.
struct MemoryUsageIndicator : ModuleIndicatorDefaults<MemoryMenuBarPresentation> {
    using State = MemoryUsageState;
    using MenuBarPresentation = MemoryMenuBarPresentation;
    using Coordinator = MemoryUsageViewModel;

    static constexpr ModuleIdentity identity = ModuleIdentity::memory;
    static std::string statusItemAutosaveName() { return "Quarvel.MemoryUsageIndicator"; }
    static std::vector<std::string> labelLetters() { return {"M", "E", "M"}; }
    static constexpr double labelColumnWidth = 7;
    static std::string placeholderText() { return "Collecting memory usage"; }
    static constexpr bool waitsForFirstMeasurement = false;
    static bool isAvailable(const State&) { return true; }

    // Two minutes at the two-second interval.
    static constexpr std::size_t historyCapacity = 60;
    // Other installed memory starts the history again.
    static bool isSameSeries(const MemoryUsageSample& newest, const MemoryUsageSample& last) {
        return newest.installedMemoryBytes == last.installedMemoryBytes;
    }

    static State state(const State& state, const std::optional<platform::Uuid>& collection, bool isCollecting);
    static ModuleIndicatorPresentation menuBarPresentation(const State& state,
                                                           const std::vector<MemoryUsageSample>& history,
                                                           MenuBarPresentation choice);
    // The same in every state.
    static platform::Size popoverContentSize(const State&) { return {320, 504}; }

    // The memory popover's demand for per-process usage, one for the whole run.
    static std::shared_ptr<ProcessUsagePopoverDemand> processUsageDemand();
    static std::unique_ptr<ModuleSampling<MemoryUsageState>> makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                                platform::WorkerThreads& workers);

    // The stored word from the preferences as a choice: the current value at once, then every change.
    static MenuBarPresentationSubscribe<MemoryMenuBarPresentation> menuBarPresentationPublisher(
        AppPreferences& preferences);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences, Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

class MemoryUsageViewModel final : public ModuleUsageViewModel<MemoryUsageIndicator> {
public:
    using ModuleUsageViewModel<MemoryUsageIndicator>::ModuleUsageViewModel;
};

}  // namespace pelorix

#pragma once

#include <cmath>

#include "Pelorix/memory-disk-battery/DiskMenuBarPresentation.h"
#include "Pelorix/memory-disk-battery/DiskUsage.h"
#include "Pelorix/modules/MonitorIndicator.h"

namespace pelorix {

class DiskUsageViewModel;

// The disk module as the module framework sees it.
struct DiskUsageIndicator : ModuleIndicatorDefaults<DiskMenuBarPresentation> {
    using State = DiskUsageState;
    using MenuBarPresentation = DiskMenuBarPresentation;
    using Coordinator = DiskUsageViewModel;

    static constexpr ModuleIdentity identity = ModuleIdentity::disk;
    static std::string statusItemAutosaveName() { return "Quarvel.DiskUsageIndicator"; }
    static std::vector<std::string> labelLetters() { return {"D", "I", "S", "K"}; }
    static constexpr double labelColumnWidth = 6;
    // Room for the widest rate row, so the item keeps its width as the rates change.
    static double textWidth(const ModuleTextMeasuring& measuring) {
        return std::ceil(measuring.width("W 999 GB/s", ModuleTextFont::statusRow) + 2);
    }
    static std::string placeholderText() { return "Collecting disk space"; }
    static constexpr bool waitsForFirstMeasurement = false;
    static bool isAvailable(const State&) { return true; }

    // One minute at the one-second interval.
    static constexpr std::size_t historyCapacity = 60;
    // Rates of two runs of counter readings are never mixed in one history.
    static bool isSameSeries(const DiskUsageSample& newest, const DiskUsageSample& last) {
        return newest.activityContinuity == last.activityContinuity;
    }

    static State state(const State& state, const std::optional<platform::Uuid>& collection, bool isCollecting);
    static ModuleIndicatorPresentation menuBarPresentation(const State& state,
                                                           const std::vector<DiskUsageSample>& history,
                                                           MenuBarPresentation choice);
    static platform::Size popoverContentSize(const State& state);

    // The disk popover's demand for per-process usage, one for the whole run.
    static std::shared_ptr<ProcessUsagePopoverDemand> processUsageDemand();
    static std::unique_ptr<ModuleSampling<DiskUsageState>> makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                              platform::WorkerThreads& workers);

    static MenuBarPresentationSubscribe<DiskMenuBarPresentation> menuBarPresentationPublisher(
        AppPreferences& preferences);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences, Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

class DiskUsageViewModel final : public ModuleUsageViewModel<DiskUsageIndicator> {
public:
    using ModuleUsageViewModel<DiskUsageIndicator>::ModuleUsageViewModel;
};

}  // namespace pelorix

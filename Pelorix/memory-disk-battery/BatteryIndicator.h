#pragma once

#include <type_traits>

#include "Pelorix/memory-disk-battery/BatteryState.h"
#include "Pelorix/modules/MonitorIndicator.h"
#include "platform/Task.h"

namespace pelorix {

// The battery item has no choice: it always shows its symbol.
enum class BatteryMenuBarPresentation { symbol };

inline BatteryMenuBarPresentation defaultMenuBarPresentation(std::type_identity<BatteryMenuBarPresentation>) {
    return BatteryMenuBarPresentation::symbol;
}
inline bool showsSymbol(BatteryMenuBarPresentation) {
    return true;
}
inline bool showsText(BatteryMenuBarPresentation) {
    return false;
}
inline bool showsBar(BatteryMenuBarPresentation) {
    return false;
}
inline bool showsGraph(BatteryMenuBarPresentation) {
    return false;
}

class BatteryViewModel;

// The battery module as the module framework sees it.
struct BatteryIndicator : ModuleIndicatorDefaults<BatteryMenuBarPresentation> {
    using State = BatteryState;
    using MenuBarPresentation = BatteryMenuBarPresentation;
    using Coordinator = BatteryViewModel;

    static constexpr ModuleIdentity identity = ModuleIdentity::battery;
    static std::string statusItemAutosaveName() { return "Quarvel.BatteryIndicator"; }
    static std::vector<std::string> labelLetters() { return {"B", "A", "T"}; }
    static constexpr double labelColumnWidth = 7;
    static constexpr double symbolWidth = 22;
    static constexpr int graphSlotCount = 1;
    static std::string placeholderText() { return "Collecting battery information"; }
    // Nothing is placed before the first reading says whether there is a battery at all.
    static constexpr bool waitsForFirstMeasurement = true;
    static bool isAvailable(const State& state) { return !state.isHardwareMissing(); }

    static constexpr std::size_t historyCapacity = 1;
    static bool isSameSeries(const BatterySample&, const BatterySample&) { return true; }

    static State state(const State& state, const std::optional<platform::Uuid>&, bool) { return state; }
    static ModuleIndicatorPresentation menuBarPresentation(const State& state,
                                                           const std::vector<BatterySample>& history,
                                                           MenuBarPresentation choice);
    // 320 × 192 with the details of a measured battery, 320 × 107 without.
    static platform::Size popoverContentSize(const State& state);

    // The battery's reader over the machine's power-supply class (the build may point it at
    // another tree, so a machine without a battery can show one).
    static std::shared_ptr<const BatterySnapshotReading> makeReader();
    static std::unique_ptr<ModuleSampling<BatteryState>> makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                            platform::WorkerThreads& workers);
    // Whether the machine has a battery, read once off the main thread: false only for a reading
    // that finds no battery; a failed read keeps the module.
    static platform::Task<bool> resolveAvailability(std::shared_ptr<const BatterySnapshotReading> reader,
                                                    platform::WorkerThreads& workers);

    // `symbol` once; the battery reads no preference.
    static MenuBarPresentationSubscribe<BatteryMenuBarPresentation> menuBarPresentationPublisher(AppPreferences&);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences, Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

class BatteryViewModel final : public ModuleUsageViewModel<BatteryIndicator> {
public:
    using ModuleUsageViewModel<BatteryIndicator>::ModuleUsageViewModel;
};

}  // namespace pelorix

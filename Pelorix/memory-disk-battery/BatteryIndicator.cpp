/*
 * Connects battery readings to the module framework: a sampler over the power-supply reader feeds
 * the engine, and the resulting states decide the status item and the popover's size. A reader
 * also serves a separate background check for whether the machine has a battery. Nothing in this
 * code keeps data between calls.
 */
#include "Pelorix/memory-disk-battery/BatteryIndicator.h"

#include <exception>

#include "Pelorix/memory-disk-battery/BatteryPresentation.h"
#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "platform/Background.h"
#include "platform/readers/LinuxPowerSupplySource.h"

#ifndef PELORIX_POWER_SUPPLY_SYSFS_ROOT
#define PELORIX_POWER_SUPPLY_SYSFS_ROOT "/sys"
#endif

namespace pelorix {

ModuleIndicatorPresentation BatteryIndicator::menuBarPresentation(const State& state, const std::vector<BatterySample>&,
                                                                  MenuBarPresentation) {
    return batterySymbolPresentation(state);
}

platform::Size BatteryIndicator::popoverContentSize(const State& state) {
    // Detail rows exist only for a measured battery, so an empty list selects the shorter popover.
    return {320, BatteryPopoverPresentation::make(state).detailRows.empty() ? 107.0 : 192.0};
}

std::shared_ptr<const BatterySnapshotReading> BatteryIndicator::makeReader() {
    return std::make_shared<PowerSourceBatterySnapshotReader>(
        std::make_shared<platform::LinuxPowerSupplySource>(PELORIX_POWER_SUPPLY_SYSFS_ROOT));
}

std::unique_ptr<ModuleSampling<BatteryState>> BatteryIndicator::makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                                   platform::WorkerThreads& workers) {
    BatterySampler sampler;
    // The reader must be set before the sampler moves into the engine, because
    // BatterySampler::sample() uses the pointer unchecked.
    sampler.snapshotReader = makeReader();
    return std::make_unique<ModuleSamplingEngine<BatterySampler>>(std::move(sampler), mainQueue, workers);
}

platform::Task<bool> BatteryIndicator::resolveAvailability(std::shared_ptr<const BatterySnapshotReading> reader,
                                                           platform::WorkerThreads& workers) {
    // Built outside the co_await expression: GCC 12 destroys temporaries of that expression twice.
    auto read = platform::runInBackground(workers, [reader](std::stop_token) {
        try {
            return reader->read().has_value();
        } catch (const std::exception&) {
            return true;  // a failed read must not hide the module
        }
    });
    co_return co_await read;
}

MenuBarPresentationSubscribe<BatteryMenuBarPresentation> BatteryIndicator::menuBarPresentationPublisher(
    AppPreferences&) {
    return [](std::function<void(const BatteryMenuBarPresentation&)> observer) {
        // The observer is called during the subscription itself. The returned subscription is
        // empty because the single choice can never change, so there is nothing to cancel.
        observer(BatteryMenuBarPresentation::symbol);
        return platform::Subscription();
    };
}

}  // namespace pelorix

/*
 * Connects the disk module to the framework: stored preference words become presentation choices,
 * the state becomes a menu bar or popover presentation, and a sampler is assembled and handed to
 * an engine. The sampler and the callers of processUsageDemand() hold the same demand object,
 * which is the state shared between sampling and the popover.
 */
#include "Pelorix/memory-disk-battery/DiskUsageIndicator.h"

#include "Pelorix/memory-disk-battery/DiskPresentation.h"
#include "Pelorix/memory-disk-battery/DiskUsageSampler.h"
#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "Pelorix/modules/TopProcessCollectionFilter.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/readers/ProcessUsagePopoverDemand.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/LinuxProcessUsageSnapshotReader.h"

namespace pelorix {

// The comparison is exact, and a word that matches no choice gives nullopt, which leaves the
// fallback to the caller.
std::optional<DiskMenuBarPresentation> diskMenuBarPresentationFromRawValue(std::string_view word) {
    for (auto choice : allDiskMenuBarPresentations) {
        if (rawValue(choice) == word) return choice;
    }
    return std::nullopt;
}

// A missing word and an unknown one both end at space, so the caller gets a usable choice whatever
// was stored.
DiskMenuBarPresentation diskMenuBarPresentationFromStoredValue(const std::optional<std::string>& storedValue) {
    if (!storedValue) return DiskMenuBarPresentation::space;
    return diskMenuBarPresentationFromRawValue(*storedValue).value_or(DiskMenuBarPresentation::space);
}

DiskUsageState DiskUsageIndicator::state(const State& state, const std::optional<platform::Uuid>& collection,
                                         bool isCollecting) {
    return stateForProcessCollection(state, collection, isCollecting);
}

ModuleIndicatorPresentation DiskUsageIndicator::menuBarPresentation(const State& state,
                                                                    const std::vector<DiskUsageSample>&,
                                                                    MenuBarPresentation choice) {
    // Only activity is tested for, so any other choice shows the space. The history stays unnamed
    // because both presentations are built from the current state alone.
    return choice == DiskMenuBarPresentation::activity ? diskActivityMenuBarPresentation(state)
                                                       : diskSpacePresentation(state);
}

platform::Size DiskUsageIndicator::popoverContentSize(const State& state) {
    return diskPopoverContentSize(state);
}

std::shared_ptr<ProcessUsagePopoverDemand> DiskUsageIndicator::processUsageDemand() {
    // Made once, thread-safely, on first use; lives for the whole run.
    static const auto demand = std::make_shared<ProcessUsagePopoverDemand>(
        platform::LinuxProcessUsageSnapshotReader::shared(), platform::SystemClock::shared());
    return demand;
}

std::unique_ptr<ModuleSampling<DiskUsageState>> DiskUsageIndicator::makeSamplingEngine(
    platform::MainQueue& mainQueue, platform::WorkerThreads& workers) {
    // Just the two readers are set; the clock and both models keep the sampler's defaults.
    DiskUsageSampler sampler;
    sampler.snapshotReader = std::make_shared<platform::LinuxDiskSnapshotReader>();
    // This is the shared demand, not a private reader, so the sampler's finish() resets the object
    // that other callers of processUsageDemand() hold too.
    sampler.processSnapshotReader = processUsageDemand();
    return std::make_unique<ModuleSamplingEngine<DiskUsageSampler>>(std::move(sampler), mainQueue, workers);
}

MenuBarPresentationSubscribe<DiskMenuBarPresentation> DiskUsageIndicator::menuBarPresentationPublisher(
    AppPreferences& preferences) {
    // The lambda keeps a reference to the preferences, so they must outlive it. The observer
    // receives parsed choices, and an unknown word reaches it as space.
    return [&preferences](std::function<void(const DiskMenuBarPresentation&)> observer) {
        return preferences.diskMenuBarPresentation.subscribe([observer = std::move(observer)](const std::string& word) {
            observer(diskMenuBarPresentationFromStoredValue(word));
        });
    };
}

}  // namespace pelorix

/*
 * Connects the memory module to the framework: it filters the state by process collection, builds
 * the menu bar presentation, assembles the sampler for the engine and translates stored preference
 * words for observers. The sampler reads processes through the same demand object that
 * processUsageDemand() returns to its other callers.
 */
#include "Pelorix/memory-disk-battery/MemoryUsageIndicator.h"

#include "Pelorix/memory-disk-battery/MemoryPresentation.h"
#include "Pelorix/memory-disk-battery/MemoryUsageSampler.h"
#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "Pelorix/modules/TopProcessCollectionFilter.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/readers/ProcessUsagePopoverDemand.h"
#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/LinuxProcessUsageSnapshotReader.h"

namespace pelorix {

MemoryUsageState MemoryUsageIndicator::state(const State& state, const std::optional<platform::Uuid>& collection,
                                             bool isCollecting) {
    return stateForProcessCollection(state, collection, isCollecting);
}

ModuleIndicatorPresentation MemoryUsageIndicator::menuBarPresentation(const State& state,
                                                                      const std::vector<MemoryUsageSample>& history,
                                                                      MenuBarPresentation choice) {
    // memoryUsageTexts is passed as a function, so the shared menu bar code can produce the
    // tooltip and spoken label from a sample it picks itself.
    return memoryMenuBarPresentation(state, history, choice, memoryUsageTexts);
}

// The static belongs to this function, so memory has its own demand, separate from the disk
// module's, although both are built over the same shared process reader.
std::shared_ptr<ProcessUsagePopoverDemand> MemoryUsageIndicator::processUsageDemand() {
    // Made once, thread-safely, on first use; lives for the whole run.
    static const auto demand = std::make_shared<ProcessUsagePopoverDemand>(
        platform::LinuxProcessUsageSnapshotReader::shared(), platform::SystemClock::shared());
    return demand;
}

std::unique_ptr<ModuleSampling<MemoryUsageState>> MemoryUsageIndicator::makeSamplingEngine(
    platform::MainQueue& mainQueue, platform::WorkerThreads& workers) {
    MemoryUsageSampler sampler;
    sampler.snapshotReader = std::make_shared<platform::LinuxMemorySnapshotReader>();
    // Shares ownership of the demand with the function's static, so it outlives the sampler and
    // the engine.
    sampler.processSnapshotReader = processUsageDemand();
    return std::make_unique<ModuleSamplingEngine<MemoryUsageSampler>>(std::move(sampler), mainQueue, workers);
}

MenuBarPresentationSubscribe<MemoryMenuBarPresentation> MemoryUsageIndicator::menuBarPresentationPublisher(
    AppPreferences& preferences) {
    // Preferences are captured by reference and must outlive the returned function. The observer
    // is moved into the inner lambda, which the subscription receives.
    return [&preferences](std::function<void(const MemoryMenuBarPresentation&)> observer) {
        return preferences.memoryMenuBarPresentation.subscribe(
            [observer = std::move(observer)](const std::string& word) {
                // Parsing happens on each notification, so observers are given a presentation
                // choice and not the stored word.
                observer(memoryMenuBarPresentationFromStoredValue(word));
            });
    };
}

}  // namespace pelorix

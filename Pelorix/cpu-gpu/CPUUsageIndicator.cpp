#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"

#include "Pelorix/cpu-gpu/CPUPopoverLayout.h"
#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "Pelorix/cpu-gpu/CPUUsageSampler.h"
#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "Pelorix/modules/TopProcessCollectionFilter.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/readers/ProcessUsagePopoverDemand.h"
#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "platform/readers/LinuxProcessUsageSnapshotReader.h"

namespace pelorix {

CPUUsageState CPUUsageIndicator::state(const State& state, const std::optional<platform::Uuid>& collection,
                                       bool isCollecting) {
    return stateForProcessCollection(state, collection, isCollecting);
}

ModuleIndicatorPresentation CPUUsageIndicator::menuBarPresentation(const State& state,
                                                                   const std::vector<CPUUsageSample>& history,
                                                                   MenuBarPresentation choice) {
    return processorMenuBarPresentation(state, history, choice);
}

platform::Size CPUUsageIndicator::popoverContentSize(const State& state) {
    return CPUPopoverLayout::contentSize(CPUCoreClustersPresentation::make(state).clusters);
}

std::shared_ptr<ProcessUsagePopoverDemand> CPUUsageIndicator::processUsageDemand() {
    // Made once, thread-safely, on first use; lives for the whole run.
    static const auto demand = std::make_shared<ProcessUsagePopoverDemand>(
        platform::LinuxProcessUsageSnapshotReader::shared(), platform::SystemClock::shared());
    return demand;
}

std::unique_ptr<ModuleSampling<CPUUsageState>> CPUUsageIndicator::makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                                     platform::WorkerThreads& workers) {
    CPUUsageSampler sampler;
    sampler.snapshotReader = std::make_shared<platform::LinuxCPUSnapshotReader>();
    sampler.frequencySnapshotReader = &SharedIOReportReader::cpuStats();
    sampler.processSnapshotReader = processUsageDemand();
    return std::make_unique<ModuleSamplingEngine<CPUUsageSampler>>(std::move(sampler), mainQueue, workers);
}

MenuBarPresentationSubscribe<CPUMenuBarPresentation> CPUUsageIndicator::menuBarPresentationPublisher(
    AppPreferences& preferences) {
    return [&preferences](std::function<void(const CPUMenuBarPresentation&)> observer) {
        return preferences.cpuMenuBarPresentation.subscribe(std::move(observer));
    };
}

}  // namespace pelorix

#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"

#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/readers/SharedIOReportReader.h"

namespace pelorix {

ModuleIndicatorPresentation GPUUtilizationIndicator::menuBarPresentation(
    const State& state, const std::vector<GPUUtilizationSample>& history, MenuBarPresentation choice) {
    return graphicsMenuBarPresentation(state, history, choice);
}

std::unique_ptr<ModuleSampling<GPUUtilizationState>> GPUUtilizationIndicator::makeSamplingEngine(
    platform::MainQueue& mainQueue, platform::WorkerThreads& workers) {
    GPUUtilizationSampler sampler;
    sampler.snapshotReader = &SharedIOReportReader::gpuStats();
    return std::make_unique<ModuleSamplingEngine<GPUUtilizationSampler>>(std::move(sampler), mainQueue, workers);
}

MenuBarPresentationSubscribe<GPUMenuBarPresentation> GPUUtilizationIndicator::menuBarPresentationPublisher(
    AppPreferences& preferences) {
    return [&preferences](std::function<void(const GPUMenuBarPresentation&)> observer) {
        return preferences.gpuMenuBarPresentation.subscribe(std::move(observer));
    };
}

}  // namespace pelorix

#include "Pelorix/cpu-gpu/views/CPUGPUModules.h"

#include "Pelorix/app/AppPreferences.h"
#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/views/MonitorModuleServices.h"
#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "Pelorix/readers/ProcessUsagePopoverDemand.h"

namespace pelorix::views {

namespace {

template <typename Indicator>
std::unique_ptr<Module> makeModule(const MonitorModuleContext& context,
                                   std::shared_ptr<typename Indicator::Coordinator> coordinator) {
    using Controller = ModuleIndicatorController<Indicator>;
    using Coordinator = typename Indicator::Coordinator;
    AppPreferences* preferences = &context.preferences;
    ProductTelemetry* telemetry = &context.telemetry;
    typename Controller::Parts parts;
    parts.sampling = Indicator::makeSamplingEngine(context.mainQueue, context.workers);
    parts.coordinator = coordinator;
    parts.settingsAvailability = std::make_shared<ModuleSettingsAvailability>();
    parts.menuBarPresentation = Indicator::menuBarPresentationPublisher(context.preferences);
    parts.widthFor = [](const typename Indicator::MenuBarPresentation& choice) {
        return ModuleIndicatorStatusView::width<Indicator>(choice);
    };
    parts.makePopoverContent =
        followingReduceMotion<Coordinator>(context.reduceMotion, [](Coordinator& model, std::function<void()> dismiss) {
            return Indicator::makePopoverContent(model, std::move(dismiss));
        });
    std::weak_ptr<Coordinator> weakCoordinator = coordinator;
    parts.makeSettingsContent = [preferences, telemetry, weakCoordinator]() -> std::unique_ptr<ModuleViewContent> {
        auto model = weakCoordinator.lock();
        if (!model) return nullptr;
        return Indicator::makeSettingsContent(*preferences, *model, *telemetry);
    };
    return std::make_unique<Controller>(monitorModuleServices(context, moduleStatusViewFactory<Indicator>()), std::move(parts));
}

}  // namespace

std::unique_ptr<Module> makeCPUModule(const MonitorModuleContext& context) {
    return makeModule<CPUUsageIndicator>(context,
                                         std::make_shared<CPUUsageViewModel>(CPUUsageIndicator::processUsageDemand()));
}

std::unique_ptr<Module> makeGPUModule(const MonitorModuleContext& context) {
    return makeModule<GPUUtilizationIndicator>(context, std::make_shared<GPUUtilizationViewModel>());
}

}  // namespace pelorix::views

#include "Pelorix/sensors/views/SensorsModule.h"

#include "Pelorix/app/AppPreferences.h"
#include "Pelorix/app/FeatureSettingActions.h"
#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "Pelorix/sensors/SensorsCatalogViewModel.h"
#include "Pelorix/sensors/SensorsSampling.h"

namespace pelorix::views {

std::unique_ptr<Module> makeSensorsModule(const MonitorModuleContext& context) {
    using Indicator = SensorsIndicator;
    using Controller = ModuleIndicatorController<Indicator>;
    AppPreferences* preferences = &context.preferences;
    ProductTelemetry* telemetry = &context.telemetry;
    auto coordinator = std::make_shared<SensorsCatalogViewModel>(
        monotonicMilliseconds, std::make_shared<FeatureSettingActions>(context.preferences, nullptr, context.telemetry));

    ModuleControllerServices services;
    services.statusBar = &context.statusBar;
    services.mainQueue = &context.mainQueue;
    services.placements = [preferences](std::function<void(const ModulePlacementMap&)> callback) {
        return preferences->modulePlacements.subscribe(std::move(callback));
    };
    services.sleepEvents = context.sleepEvents();
    services.setModuleAvailable = [preferences](ModuleIdentity identity, bool available) {
        preferences->setModule(identity, available);
    };
    services.makeContextMenu = context.makeContextMenu;
    services.ambrelHost = &context.ambrel;
    services.telemetry = &context.telemetry;
    services.makePopoverHost = DetachablePopoverHost::factory();
    services.makeStatusView = moduleStatusViewFactory<Indicator>();

    Controller::Parts parts;
    parts.sampling = Indicator::makeSamplingEngine(context.mainQueue, context.workers);
    parts.coordinator = coordinator;
    parts.settingsAvailability = std::make_shared<ModuleSettingsAvailability>();
    parts.menuBarPresentation = Indicator::menuBarPresentationPublisher(context.preferences);
    parts.widthFor = [](const SensorsMenuBarPresentation& choice) {
        return ModuleIndicatorStatusView::width<Indicator>(choice);
    };
    parts.makePopoverContent = [](SensorsViewModeling& model, std::function<void()> dismiss) {
        return Indicator::makePopoverContent(model, std::move(dismiss));
    };
    std::weak_ptr<SensorsViewModeling> weakCoordinator = coordinator;
    parts.makeSettingsContent = [preferences, telemetry, weakCoordinator]() -> std::unique_ptr<ModuleViewContent> {
        auto model = weakCoordinator.lock();
        if (!model) return nullptr;
        return Indicator::makeSettingsContent(*preferences, *model, *telemetry);
    };
    return std::make_unique<Controller>(std::move(services), std::move(parts));
}

}  // namespace pelorix::views

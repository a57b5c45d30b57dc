#pragma once

// How the monitor modules are put together for the application controller; shared by every
// monitor's views library.

#include <functional>
#include <memory>

#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "Pelorix/modules/MonitorModuleContext.h"
#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "Pelorix/modules/views/MonitorModuleServices.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "Pelorix/preferences/AppPreferences.h"

namespace pelorix::views {

// A monitor module over its indicator: the indicator's sampling engine and the given coordinator,
// with the run's status bar, The Ambrel and popover host. Without an availability the settings
// page starts enabled and follows the published states only.
template <typename Indicator>
std::unique_ptr<Module> makeMonitorModule(const MonitorModuleContext& context,
                                          std::shared_ptr<typename Indicator::Coordinator> coordinator,
                                          std::shared_ptr<ModuleSettingsAvailability> availability = nullptr) {
    using Controller = ModuleIndicatorController<Indicator>;
    using Coordinator = typename Indicator::Coordinator;
    AppPreferences* preferences = &context.preferences;
    ProductTelemetry* telemetry = &context.telemetry;
    typename Controller::Parts parts;
    parts.sampling = Indicator::makeSamplingEngine(context.mainQueue, context.workers);
    parts.coordinator = coordinator;
    parts.settingsAvailability =
        availability ? std::move(availability) : std::make_shared<ModuleSettingsAvailability>();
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


}  // namespace pelorix::views

/*
 * Wires the network module together from the bottom up. One snapshot reader serves both the
 * sampler and the coordinator's per-process bandwidth demand. The sampler goes into the sampling
 * engine, the services go into the coordinator, and both become parts of the controller that is
 * returned. The order matters because sampler, services and parts are each moved into the next
 * object and have to be complete by then. The coordinator's change callback comes last, as it
 * needs the finished controller.
 */
#include "Pelorix/network/views/NetworkModules.h"

#include <unistd.h>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "Pelorix/modules/views/MonitorModuleServices.h"
#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "Pelorix/network/NetworkIndicatorCoordinator.h"
#include "Pelorix/network/CurlPublicNetworkStatusLookup.h"
#include "Pelorix/network/NetworkBuildSettings.h"
#include "Pelorix/network/NetworkThroughputSampler.h"
#include "Pelorix/network/SystemWiFiClient.h"
#include "Pelorix/network/views/ConsentLocationAuthority.h"
#include "Pelorix/network/SystemNetworkInterfaceDetailsReader.h"
#include "platform/readers/LinuxLocalAddressChangeWatch.h"
#include "platform/readers/LinuxNetworkSnapshotReader.h"

namespace pelorix::views {

std::unique_ptr<Module> makeNetworkModule(const MonitorModuleContext& context) {
    using Controller = ModuleIndicatorController<NetworkIndicator>;
    // Shared rather than copied: the sampler reads from the same object that is told when
    // per-process bandwidth is wanted.
    auto reader = platform::LinuxNetworkSnapshotReader::makeDefault();

    NetworkThroughputSampler sampler;
    sampler.snapshotReader = reader;
    // The program's own traffic is the monitor's, not the user's.
    sampler.topProcessesModel.excludedProcessIdentifier = static_cast<std::int32_t>(::getpid());

    NetworkIndicatorCoordinator::Services services;
    services.interfaceDetailsReader = std::make_shared<SystemNetworkInterfaceDetailsReader>();
    services.publicNetworkStatusLookup = std::make_shared<CurlPublicNetworkStatusLookup>(
        context.mainQueue, context.workers, EchoServiceRequest{PELORIX_PUBLIC_IP_ECHO_URL, std::chrono::seconds(10), std::nullopt});
    // Linux asks no permission for the network's name; the stand-in asks the user instead, and
    // its "location settings" are that same question asked again.
    auto location = std::make_shared<ConsentLocationAuthority>(context.preferences.store());
    services.wifiDetailsProvider =
        std::make_shared<WiFiDetailsProvider>(std::make_shared<SystemWiFiClient>(), location, context.mainQueue);
    // The closure holds its own share of the authority, so the question can be asked for as long
    // as the closure exists.
    services.openLocationSettings = [location] { location->ask(); };
    services.processBandwidthDemand = reader;
    // The queue and the workers are passed as plain pointers, so both have to outlive the
    // coordinator.
    services.mainQueue = &context.mainQueue;
    services.workers = &context.workers;
    services.addressChanges = std::make_shared<platform::LinuxLocalAddressChangeWatch>();
    auto coordinator = std::make_shared<NetworkIndicatorCoordinator>(context.preferences, std::move(services));

    // The settings closure runs long after this function returns, so it captures these pointers
    // and not the context reference. Preferences and telemetry have to outlive the controller.
    AppPreferences* preferences = &context.preferences;
    ProductTelemetry* telemetry = &context.telemetry;
    Controller::Parts parts;
    parts.sampling = std::make_unique<ModuleSamplingEngine<NetworkThroughputSampler>>(std::move(sampler),
                                                                                      context.mainQueue, context.workers);
    parts.coordinator = coordinator;
    parts.settingsAvailability = std::make_shared<ModuleSettingsAvailability>();
    parts.menuBarPresentation = NetworkIndicator::menuBarPresentationPublisher(context.preferences);
    parts.widthFor = [](const NetworkMenuBarPresentation& choice) {
        return ModuleIndicatorStatusView::width<NetworkIndicator>(choice);
    };
    parts.makePopoverContent = followingReduceMotion<NetworkIndicatorCoordinator>(
        context.reduceMotion, [](NetworkIndicatorCoordinator& model, std::function<void()> dismiss) {
            return NetworkIndicator::makePopoverContent(model, std::move(dismiss));
        });
    // A strong pointer in this closure would be a second owner of the coordinator. The weak one
    // leaves ownership with the controller, and a call after the coordinator has gone gives a null
    // content.
    std::weak_ptr<NetworkIndicatorCoordinator> weakCoordinator = coordinator;
    parts.makeSettingsContent = [preferences, telemetry, weakCoordinator]() -> std::unique_ptr<ModuleViewContent> {
        auto model = weakCoordinator.lock();
        if (!model) return nullptr;
        return NetworkIndicator::makeSettingsContent(*preferences, *model, *telemetry);
    };
    auto controller = std::make_unique<Controller>(monitorModuleServices(context, moduleStatusViewFactory<NetworkIndicator>()), std::move(parts));
    // Local addresses, public status and Wi-Fi details change the item outside a sample. The
    // controller is the coordinator's only owner, so the closure never outlives it.
    Controller* built = controller.get();
    // Set only now because the callback needs the controller's address, which stays the same when
    // the unique pointer is returned.
    coordinator->setDidChange([built] { built->refreshPresentation(); });
    return controller;
}

}  // namespace pelorix::views

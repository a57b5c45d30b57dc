/*
 * Puts together the telemetry object of a run from the validated configuration and the services
 * the launch passes in. Without metadata it returns the do-nothing object before any controller,
 * transport or scheduler is made. Otherwise the crash-reporting controller is built first and
 * handed, with the transport, scheduler and clock, to the default telemetry.
 */
#include "Pelorix/telemetry/ProductTelemetryComposition.h"

#include "Pelorix/telemetry/CurlUsageSignalTransport.h"
#include "Pelorix/telemetry/DefaultProductTelemetry.h"

namespace pelorix {

std::shared_ptr<ProductTelemetry> makeProductTelemetry(const ProductTelemetryBuildConfiguration& configuration,
                                                       std::shared_ptr<platform::UserDefaults> userDefaults,
                                                       std::shared_ptr<CrashReportingClient> crashReportingClient,
                                                       ProductTelemetryEnvironment environment) {
    if (!configuration.metadata) return std::make_shared<UnavailableProductTelemetry>();
    const auto& metadata = *configuration.metadata;
    // `userDefaults` is copied here because the telemetry below needs it too; moving it at this
    // point would leave that one null.
    auto crashReporting = std::make_unique<DefaultCrashReportingController>(metadata.crashReporting, userDefaults,
                                                                            std::move(crashReportingClient));
    // A transport from the environment wins, and then no libcurl transport is created.
    auto transport =
        environment.transport ? environment.transport : std::make_shared<CurlUsageSignalTransport>(environment.workers);
    return std::make_shared<DefaultProductTelemetry>(DefaultProductTelemetry::Dependencies{
        .configuration = metadata.usageAnalytics,
        .userDefaults = std::move(userDefaults),
        .transport = std::move(transport),
        .crashReporting = std::move(crashReporting),
        .lifecycleScheduler =
            std::make_unique<SystemUsageAnalyticsLifecycleScheduler>(environment.mainQueue, environment.sleepNotifier),
        .retryClock = std::make_shared<SystemUsageSignalRetryClock>(),
        .mainQueue = environment.mainQueue,
        .notificationCenter = environment.notificationCenter,
    });
}

}  // namespace pelorix

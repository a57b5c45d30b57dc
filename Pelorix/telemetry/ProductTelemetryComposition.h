#pragma once

#include <memory>

#include "Pelorix/telemetry/CrashReportingController.h"
#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix::platform {
class MainQueue;
class NotificationCenter;
class SleepNotifier;
class UserDefaults;
class WorkerThreads;
}  // namespace pelorix::platform

namespace pelorix {

class UsageSignalTransporting;

// What the launch hands the telemetry besides its configuration.
struct ProductTelemetryEnvironment {
    platform::MainQueue& mainQueue;
    platform::WorkerThreads& workers;
    platform::SleepNotifier& sleepNotifier;
    platform::NotificationCenter* notificationCenter = nullptr;
    // The analytics transport; none makes the libcurl one. Only ever used when configured.
    std::shared_ptr<UsageSignalTransporting> transport;
};

// The one telemetry of a run: the do-nothing one for a build without a valid configuration (it
// opens no connection and starts nothing), otherwise the default one with its crash-reporting
// controller over `crashReportingClient`.
std::shared_ptr<ProductTelemetry> makeProductTelemetry(const ProductTelemetryBuildConfiguration& configuration,
                                                       std::shared_ptr<platform::UserDefaults> userDefaults,
                                                       std::shared_ptr<CrashReportingClient> crashReportingClient,
                                                       ProductTelemetryEnvironment environment);

}  // namespace pelorix

#include "Pelorix/fan-engine/views/FanControlledSensorsModule.h"

#include "Pelorix/fan-control/FanControlMachineFacts.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/fan-engine/SystemFanControlClient.h"
#include "Pelorix/fan-engine/ThermalPressureProbe.h"
#include "Pelorix/modules/AlignedSamplingScheduler.h"
#include "Pelorix/sensors/SensorsSampling.h"
#include "Pelorix/sensors/views/SensorsModule.h"
#include "platform/Background.h"
#include "platform/fan-control/SystemdUnitFileState.h"
#include "platform/fan-control/ThermalZonePressure.h"
#include "platform/fan-control/UnixSocketHelperConnection.h"
#include "shared/FanControlIdentity.h"

namespace pelorix::views {

namespace {

HelperRegistrationStatus registrationStatus(platform::UnitFileState state) {
    switch (state) {
        case platform::UnitFileState::enabled: return HelperRegistrationStatus::enabled;
        case platform::UnitFileState::disabled: return HelperRegistrationStatus::notRegistered;
        // Masked by the administrator: nothing the user can approve from here.
        case platform::UnitFileState::masked: return HelperRegistrationStatus::notRegistered;
        case platform::UnitFileState::notFound: return HelperRegistrationStatus::notFound;
    }
    return HelperRegistrationStatus::notFound;
}

// systemd starts the helper on the first connection to its socket, so the socket unit is what
// must be enabled.
platform::Task<HelperRegistrationStatus> readRegistration(platform::WorkerThreads* workers) {
    // Bound to a name first: a lambda written inside the co_await operand has its captures
    // destroyed twice by this compiler.
    const std::string unit = std::string(shared::helperServiceName) + ".socket";
    std::function<platform::UnitFileState(std::stop_token)> read = [unit](std::stop_token) {
        return platform::readUnitFileState(unit);
    };
    const platform::UnitFileState state = co_await platform::runInBackground(*workers, std::move(read));
    co_return registrationStatus(state);
}

}  // namespace

std::unique_ptr<Module> makeFanControlledSensorsModule(const MonitorModuleContext& context,
                                                       std::shared_ptr<FanEngineLink> link) {
    platform::WorkerThreads* workers = &context.workers;
    auto client = std::make_shared<SystemFanControlClient>(
        context.mainQueue, [workers] { return readRegistration(workers); },
        platform::unixSocketHelperConnector(context.mainQueue, shared::helperSocketPath()));
    auto zones = std::make_shared<platform::KeptThermalZones>();
    auto thermal = std::make_shared<ThermalPressureProbe>(
        context.mainQueue, context.workers, [zones] { return platform::isThermalPressure(zones->read()); });
    auto engine = std::make_shared<SensorsViewModel>(SensorsViewModel::Dependencies{
        .mainQueue = context.mainQueue,
        .appPreferences = &context.preferences,
        .fanController = client,
        .settleDelay = std::chrono::milliseconds(300),
        .productTelemetry = &context.telemetry,
        .machineID = fanControlMachineID(),
        .hardwareModel = fanControlHardwareModel(),
        .now = monotonicMilliseconds,
        .thermalPressure = [thermal] { return thermal->underPressure(); },
        // On the sampling ticks, resumed with the samples' results, so the ticker wakes the main
        // thread no more than the samples do.
        .controlHealthScheduler = std::make_shared<AlignedSamplingScheduler>(context.mainQueue.clock(), &context.workers),
        .showFanControlSettings =
            [link] {
                if (link->showFanControlSettings) link->showFanControlSettings();
            },
        .announce = {},
    });
    link->engine = engine;
    return makeSensorsModule(context, engine);
}

platform::Task<void> releaseFansForQuit(std::shared_ptr<FanEngineLink> link) {
    if (auto engine = link->engine.lock()) co_await engine->prepareForTermination();
}

}  // namespace pelorix::views

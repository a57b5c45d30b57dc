#include "PelorixFanControlHelper/HelperProgram.h"

#include <chrono>
#include <exception>
#include <ostream>

#include <syslog.h>
#include <unistd.h>

#include "PelorixFanControlHelper/ClientConnectionServer.h"
#include "PelorixFanControlHelper/FanControlService.h"
#include "PelorixFanControlHelper/HelperCommandLine.h"
#include "PelorixFanControlHelper/HelperEventLoop.h"
#include "PelorixFanControlHelper/HelperListener.h"
#include "shared/FanControlIdentity.h"

namespace pelorix::helper {
namespace {

constexpr std::chrono::milliseconds expiryTickInterval{250};

void serve(const HelperFlavour& flavour) {
    // Before any thread exists, so that SIGTERM reaches only the event loop's signalfd.
    HelperEventLoop::blockTerminationSignal();
    BootTimeClock clock;
    FanControlService* service = nullptr;
    HelperEventLoop loop(
        expiryTickInterval, [&service] { service->handleExpiryTick(); }, [&service] { service->handleTermination(); });
    FanControlService fanControl({loop, clock, flavour.openSMC, [&loop] { loop.stop(); }}, flavour.idleLimit);
    service = &fanControl;

    const int listeningFD = acquireListeningSocket(shared::helperSocketPath());
    ClientConnectionServer server(listeningFD, fanControl, {flavour.requiredClientExecutable, flavour.sessions}, clock);
    server.start();
    loop.run();
    server.stop();
    close(listeningFD);
}

int runDaemon(const std::function<HelperFlavour()>& makeFlavour) {
    if (getuid() != 0) return 1;
    openlog("pelorix-fan-control-helper", LOG_PID, LOG_DAEMON);
    try {
        serve(makeFlavour());
    } catch (const std::exception& error) {
        syslog(LOG_ERR, "cannot serve fan control: %s", error.what());
        return 1;
    }
    syslog(LOG_INFO, "fans returned to automatic control; exiting");
    return 0;
}

}  // namespace

int runHelperProgram(std::span<const std::string> arguments, std::ostream& out,
                     const std::function<HelperFlavour()>& makeFlavour) {
    switch (parseCommandLine(arguments)) {
        case HelperCommand::identity: out << identityLine() << '\n'; return 0;
        case HelperCommand::version: out << versionLine() << '\n'; return 0;
        case HelperCommand::daemon: return runDaemon(makeFlavour);
    }
    return 1;
}

}  // namespace pelorix::helper

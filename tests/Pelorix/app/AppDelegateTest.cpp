/*
 * Drives an AppDelegate through launch and quit on a hand-stepped main queue and checks the order
 * of events in one shared log. The builders assemble an AppController around recording doubles, so
 * telemetry, modules, fan release and host all write into a single sequence. After a launch, a
 * quit needs a run of the queue for the fan release to begin, then the queue's clock moved on
 * before the stops and the exit follow. Tests that quit after a launch clear the log first, so
 * their expected lists hold the quit alone.
 */
#include "Pelorix/app/AppDelegate.h"

#include <gtest/gtest.h>

#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/SleepNotifier.h"
#include "platform/Sleep.h"
#include "platform/WorkerThreads.h"
#include "tests/Pelorix/app/AppTestSupport.h"

namespace pelorix {
namespace {

using testing::EventLog;

// The release lasts five seconds on the queue's clock, which keeps a quit suspended between the
// two log entries. The log is taken by value, so the coroutine frame owns a share of it across the
// wait.
platform::Task<void> releaseFansSlowly(std::shared_ptr<EventLog> log) {
    log->push_back("fans.release.begin");
    co_await platform::sleepFor(std::chrono::seconds(5));
    log->push_back("fans.released");
}

class AppDelegateTest : public ::testing::Test {
protected:
    // The lambdas capture the fixture and read its members when they are called, not here, so the
    // fixture has to outlive the delegate's use of them.
    AppDelegate::Builders builders() {
        return {
            .makeTelemetry = [this] { return telemetry; },
            .makePreferences = [] { return testing::makeTestPreferences(); },
            .makeEventProvider = {},
            .makeController =
                [this](platform::Application& app, std::shared_ptr<ProductTelemetry> t,
                       std::shared_ptr<AppPreferences> p, std::shared_ptr<EventProvider> e) {
                    std::map<ModuleIdentity, MonitorModuleFactory> monitors;
                    for (auto identity : {ModuleIdentity::network, ModuleIdentity::battery}) {
                        monitors[identity] = [log = log](const MonitorModuleContext& context) {
                            return std::make_unique<testing::RecordingModule>(context.identity, log);
                        };
                    }
                    return std::make_unique<AppController>(
                        t, p, e, nullptr, std::make_shared<InMemorySoftwareUpdater>(),
                        AppControllerEnvironment{.application = app,
                                                 .statusBar = statusBar,
                                                 .mainQueue = queue,
                                                 .workers = workers,
                                                 .sleepNotifier = sleepNotifier,
                                                 .makeDateView = {},
                                                 .makeAmbrelContainer = {},
                                                 .makeSettingsWindow = {},
                                                 .updateFeedURL = std::nullopt,
                                                 .currentVersion = {},
                                                 .updateUserDriver = nullptr,
                                                 .monitorModules = std::move(monitors),
                                                 .releaseAllFans = [log = log] { return releaseFansSlowly(log); }});
                },
        };
    }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<testing::RecordingTelemetry> telemetry = std::make_shared<testing::RecordingTelemetry>(log);
    platform::InMemoryStatusBar statusBar;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    platform::FakeSleepNotifier sleepNotifier;
    testing::RecordingApplicationHost host{log};
    // Declaration order matters: the delegate is built from the queue and from builders that
    // capture this fixture, and the application from the host and the delegate. Destruction runs
    // in reverse, so the delegate goes before the queue, workers and status bar that its
    // controller was given.
    AppDelegate delegate{queue, builders()};
    platform::Application application{host, delegate};
};

TEST_F(AppDelegateTest, LaunchBuildsStartsTelemetryFirstAndKeepsTheController) {
    application.finishLaunching();
    // Telemetry has started before the first module is built, and both modules are built before
    // either is started.
    EXPECT_EQ(*log, (EventLog{"accessory", "telemetry.start", "telemetry.start", "mainMenu", "build.network",
                              "build.battery", "start.network", "start.battery"}));
    EXPECT_NE(delegate.appController(), nullptr);
    EXPECT_NE(statusBar.item("Quarvel.MenuBarDate"), nullptr);
}

TEST_F(AppDelegateTest, QuitBeforeLaunchTerminatesAtOnceAndLaunchNeverRuns) {
    application.terminate();
    EXPECT_EQ(*log, EventLog{"exit"});
    application.finishLaunching();
    // The late launch adds nothing: once a quit has gone through, not even the accessory policy is
    // set.
    EXPECT_EQ(*log, EventLog{"exit"});
    EXPECT_EQ(delegate.appController(), nullptr);
}

TEST_F(AppDelegateTest, QuitWaitsForTheFanReleaseThenStopsInReverseOrder) {
    application.finishLaunching();
    log->clear();

    application.terminate();
    // Lets the release begin but leaves the clock alone, so its five-second sleep is still pending
    // and the exit has to wait.
    queue.runPending();
    EXPECT_TRUE(delegate.isPreparingToTerminate());
    EXPECT_EQ(*log, EventLog{"fans.release.begin"});
    EXPECT_FALSE(application.hasTerminated());

    queue.advance(std::chrono::seconds(5));
    EXPECT_EQ(*log, (EventLog{"fans.release.begin", "fans.released", "stop.battery", "stop.network", "telemetry.stop",
                              "exit"}));
    EXPECT_TRUE(delegate.appController()->sensorsTermination().isTerminating());
}

TEST_F(AppDelegateTest, QuitWaitsForTheTelemetrysLastDeliveryAttempt) {
    telemetry->finalDelivery = std::chrono::seconds(1);
    application.finishLaunching();
    log->clear();

    application.terminate();
    queue.runPending();
    // Five seconds end the fan release and the stops follow, but the final delivery then begins a
    // one-second sleep of its own, so the exit comes after six seconds in all.
    queue.advance(std::chrono::seconds(5));
    // Stopped before the end, so that the attempt the stop started is made while the process runs.
    EXPECT_EQ(*log, (EventLog{"fans.release.begin", "fans.released", "stop.battery", "stop.network", "telemetry.stop",
                              "telemetry.final.begin"}));
    EXPECT_FALSE(application.hasTerminated());

    queue.advance(std::chrono::seconds(1));
    EXPECT_EQ(*log, (EventLog{"fans.release.begin", "fans.released", "stop.battery", "stop.network", "telemetry.stop",
                              "telemetry.final.begin", "telemetry.final.end", "exit"}));
    EXPECT_TRUE(application.hasTerminated());
}

TEST_F(AppDelegateTest, SecondQuitRequestJoinsTheFirstWaitAndTerminatesOnce) {
    application.finishLaunching();
    log->clear();

    application.terminate();
    queue.runPending();
    application.terminate();  // a second Quit, or SIGTERM while waiting
    queue.advance(std::chrono::seconds(5));
    application.terminate();  // after the end: ignored

    // Three terminate calls, one to start the quit, one during the wait and one after the end,
    // must leave a single release, stop and exit.
    EXPECT_EQ(std::count(log->begin(), log->end(), "fans.release.begin"), 1);
    EXPECT_EQ(std::count(log->begin(), log->end(), "exit"), 1);
    EXPECT_EQ(std::count(log->begin(), log->end(), "telemetry.stop"), 1);
}

}  // namespace
}  // namespace pelorix

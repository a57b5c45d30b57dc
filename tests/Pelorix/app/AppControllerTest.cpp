/*
 * Runs the application controller against in-memory platform parts: a status bar, a hand-driven
 * main queue, a fake sleep notifier and a recording host. The fixture builds a controller from a
 * set of module factories, and the tests then start it, trigger menus, change preferences or
 * simulate sleep. Modules, telemetry and host write to one shared event log, which is how the
 * order of start and stop is checked. Settings and quit requests are counted instead of carried
 * out. The queue runs only when a test drives it, so posted work needs an explicit run before its
 * effect is checked.
 */
#include "Pelorix/app/AppController.h"

#include <gtest/gtest.h>

#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/settings/SettingsWindowController.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/SleepNotifier.h"
#include "platform/WorkerThreads.h"
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/modules/ControllerTestDoubles.h"

namespace pelorix {
namespace {

using testing::EventLog;

const std::vector<std::string> kStatusMenu = {"Settings\u2026", "-", "Quit Pelorix"};

// Keeps the last display it was given, so a test can read what the date item shows.
class FakeDateView final : public MenuBarDateDisplaying {
public:
    void show(const MenuBarDateDisplay& display) override { shown = display; }
    double preferredWidth() const override { return 90; }
    MenuBarDateDisplay shown;
};

// The counter is shared because the controller side owns the window, while the fixture reads the
// count, even after the controller is gone. The window always reports itself as not visible, so
// bringToFront is the only trace of a settings request.
class CountingSettingsWindow final : public SettingsWindowPresenting {
public:
    explicit CountingSettingsWindow(std::shared_ptr<int> presented) : presented_(std::move(presented)) {}
    bool isVisible() const override { return false; }
    void bringToFront() override { ++*presented_; }

private:
    std::shared_ptr<int> presented_;
};

// Counts the quit requests that reach the application and answers each one with later.
class QuitCountingDelegate final : public platform::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(platform::Application&) override {}
    platform::TerminateReply applicationShouldTerminate(platform::Application&) override {
        ++quitRequests;
        return platform::TerminateReply::later;
    }
    void applicationWillTerminate() override {}
    int quitRequests = 0;
};

class AppControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<AppController> makeController(std::vector<ModuleIdentity> monitors) {
        std::map<ModuleIdentity, MonitorModuleFactory> factories;
        for (auto identity : monitors) {
            // Copies the shared pointer, so the factory holds the log itself and does not depend
            // on the fixture's this pointer.
            factories[identity] = [log = log](const MonitorModuleContext& context) {
                return std::make_unique<testing::RecordingModule>(context.identity, log);
            };
        }
        return makeControllerWith(std::move(factories));
    }

    // For tests that need their own module factories. Everything else is fixed here: no event
    // access, no Ambrel container, no update feed and no fan release. Application, status bar,
    // queue, workers and notifier belong to the fixture, so a controller must not outlive it.
    std::unique_ptr<AppController> makeControllerWith(std::map<ModuleIdentity, MonitorModuleFactory> factories) {
        return std::make_unique<AppController>(
            telemetry, preferences, std::make_shared<UnavailableEventProvider>(), nullptr, nullptr,
            AppControllerEnvironment{
                .application = application,
                .statusBar = statusBar,
                .mainQueue = queue,
                .workers = workers,
                .sleepNotifier = sleepNotifier,
                .makeDateView = [] { return std::make_unique<FakeDateView>(); },
                .makeAmbrelContainer = {},
                .makeSettingsWindow = [presented = settingsPresented](SettingsWindowController&) {
                    return std::make_unique<CountingSettingsWindow>(presented);
                },
                .updateFeedURL = std::nullopt,
                .currentVersion = {"0.1.0", "1"},
                .updateUserDriver = nullptr,
                .monitorModules = std::move(factories),
                .releaseAllFans = {},
            });
    }

    // Must stay the first member: members are initialised in declaration order, and telemetry and
    // host below take a copy of this pointer. For the same reason application follows host and
    // delegate.
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<testing::RecordingTelemetry> telemetry = std::make_shared<testing::RecordingTelemetry>(log);
    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    testing::RecordingApplicationHost host{log};
    QuitCountingDelegate delegate;
    platform::Application application{host, delegate};
    platform::InMemoryStatusBar statusBar;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    platform::FakeSleepNotifier sleepNotifier;
    std::shared_ptr<int> settingsPresented = std::make_shared<int>(0);
};

TEST_F(AppControllerTest, StartsModulesInModuleOrderAndStopsThemInReverseThenTelemetry) {
    // Listed out of order on purpose: the expected log has network, cpu, battery.
    auto controller = makeController({ModuleIdentity::battery, ModuleIdentity::network, ModuleIdentity::cpu});
    controller->start();
    // Every module is built before the first one starts, and telemetry is running before either
    // happens.
    EXPECT_EQ(*log, (EventLog{"telemetry.start", "mainMenu", "build.network", "build.cpu", "build.battery",
                              "start.network", "start.cpu", "start.battery"}));
    // Three monitors plus the date, which the controller adds itself. The date leaves no entry in
    // the log because it is not a recording module.
    ASSERT_EQ(controller->modules().size(), 4U);
    EXPECT_EQ(controller->modules().front()->identity(), ModuleIdentity::date);
    EXPECT_EQ(statusBar.autosaveNames(), std::vector<std::string>{"Quarvel.MenuBarDate"});

    // Cleared so that the next comparison sees the stop sequence alone.
    log->clear();
    controller->stop();
    EXPECT_EQ(*log, (EventLog{"stop.battery", "stop.cpu", "stop.network", "telemetry.stop"}));
    EXPECT_TRUE(statusBar.items().empty());
}

TEST_F(AppControllerTest, ContextMenusOfferTheAmbrelMoveOnlyToShownMonitors) {
    auto controller = makeController({ModuleIdentity::cpu});
    EXPECT_EQ(controller->makeModuleContextMenu(ModuleIdentity::date).outline(), kStatusMenu);
    EXPECT_EQ(controller->makeModuleContextMenu(ModuleIdentity::gpu).outline(), kStatusMenu);  // hidden by default
    EXPECT_EQ(controller->contextMenu()->makeMenu().outline(), kStatusMenu);

    const auto standalone = controller->makeModuleContextMenu(ModuleIdentity::cpu);
    EXPECT_EQ(standalone.outline(),
              (std::vector<std::string>{"Move to The Ambrel", "-", "Settings\u2026", "-", "Quit Pelorix"}));
    // The action only changes the stored placement. The label flips in the next menu because each
    // request builds one from the current preferences.
    standalone.items.front().trigger();
    EXPECT_EQ(preferences->placement(ModuleIdentity::cpu), ModulePlacement::inAmbrel);
    EXPECT_EQ(controller->makeModuleContextMenu(ModuleIdentity::cpu).outline().front(), "Move Out of The Ambrel");
}

TEST_F(AppControllerTest, AmbrelMovesRecordOneSignalOnlyForRealChanges) {
    // No monitor is needed, since the placement lives in the preferences and the signal goes
    // straight to the telemetry double.
    auto controller = makeController({});
    controller->toggleAmbrelPlacement(ModuleIdentity::cpu, true);
    EXPECT_EQ(telemetry->signals.size(), 1U);
    controller->toggleAmbrelPlacement(ModuleIdentity::cpu, true);  // unchanged
    controller->toggleAmbrelPlacement(ModuleIdentity::date, true);  // the date never joins The Ambrel
    EXPECT_EQ(telemetry->signals.size(), 1U);
    EXPECT_EQ(preferences->placement(ModuleIdentity::date), ModulePlacement::standalone);
}

TEST_F(AppControllerTest, CommandsOpenSettingsAndAskTheApplicationToQuit) {
    auto controller = makeController({});
    const platform::Menu menu = controller->commands()->makeStatusMenu();
    // Index 0 is Settings and 2 is Quit; 1 is the separator between them.
    menu.items[0].trigger();
    EXPECT_EQ(*settingsPresented, 1);
    menu.items[2].trigger();
    EXPECT_EQ(delegate.quitRequests, 1);

    // Menus that outlive the controller do nothing, and its menu builders give empty menus.
    auto builder = controller->contextMenu();
    // The menu and the builder are still held here, so their callbacks can run after the
    // controller is destroyed and must not reach into it.
    controller.reset();
    menu.items[0].trigger();
    menu.items[2].trigger();
    EXPECT_EQ(*settingsPresented, 1);
    EXPECT_EQ(delegate.quitRequests, 1);
    EXPECT_TRUE(builder->makeMenu().items.empty());
}

TEST_F(AppControllerTest, DateItemShowsTodayWithTheSharedMenuOnSecondaryClick) {
    auto controller = makeController({ModuleIdentity::cpu});
    controller->start();
    auto* item = statusBar.item("Quarvel.MenuBarDate");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->toolTip(), "Pelorix");
    // The cast holds because the fixture's makeDateView creates nothing but FakeDateView.
    EXPECT_FALSE(static_cast<FakeDateView*>(item->content())->shown.dayNumber.empty());

    // A primary click must not open the menu, so the count is checked between the two clicks.
    item->click({platform::MouseButton::left, platform::noModifier, {}});
    EXPECT_EQ(item->menusShown(), 0);
    item->click({platform::MouseButton::right, platform::noModifier, {}});
    ASSERT_EQ(item->menusShown(), 1);
    EXPECT_EQ(item->lastMenu()->outline(), kStatusMenu);
    // The menu opens at the item's left edge, 4 units beyond the bar's thickness.
    EXPECT_EQ(item->lastMenuLocation(), (platform::Point{0, statusBar.thickness() + 4}));

    // Hiding takes effect at once, without running the queue. The item is looked up by name again,
    // as the earlier pointer may no longer be valid.
    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::date);
    EXPECT_EQ(statusBar.item("Quarvel.MenuBarDate"), nullptr);
}

TEST_F(AppControllerTest, DateItemRefreshesAtMidnight) {
    auto controller = makeController({});
    controller->start();
    auto* view = static_cast<FakeDateView*>(statusBar.item("Quarvel.MenuBarDate")->content());
    // A copy, because the next show overwrites the view's display. Comparing day numbers is
    // enough: two days in a row never share one, even at the end of a month.
    const auto before = view->shown.dayNumber;
    queue.advance(std::chrono::hours(24));
    EXPECT_NE(view->shown.dayNumber, before);
}

TEST_F(AppControllerTest, SensorsSettingsOpenOnlyWhenTheSensorsPageIsThere) {
    // Both controllers count into the same settingsPresented, so the second expectation of 1 also
    // shows that the first controller added nothing.
    auto without = makeController({ModuleIdentity::cpu});
    without->openSensorsSettings();
    EXPECT_EQ(*settingsPresented, 0);

    auto with = makeController({ModuleIdentity::sensors});
    with->openSensorsSettings();
    EXPECT_EQ(*settingsPresented, 1);
    EXPECT_EQ(with->settingsWindowController().navigation().selectedPage.value(),
              SettingsPage::modulePage(ModuleIdentity::sensors));
}

// Uses a real indicator controller around a fake engine, so the sleep events travel the whole way
// from the notifier through the module context to the sampling.
TEST_F(AppControllerTest, MonitorModulesPauseSamplingWhileTheSystemSleeps) {
    using Indicator = testing::StandaloneIndicator;
    testing::Log moduleLog;
    // Filled in when the factory runs. The module owns the engine, so this pointer is good only
    // while the controller lives. The controller is declared after moduleLog and engine and is
    // therefore destroyed before them.
    testing::FakeEngine* engine = nullptr;
    auto controller = makeControllerWith({{ModuleIdentity::cpu, [&](const MonitorModuleContext& context) {
        auto sampling = std::make_unique<testing::FakeEngine>();
        // Taken before the unique_ptr is moved into the parts; afterwards sampling is null.
        engine = sampling.get();
        ModuleControllerServices services;
        services.statusBar = &context.statusBar;
        services.mainQueue = &context.mainQueue;
        // Captures the preferences by reference, so they have to outlive this function; the
        // fixture holds them for the whole test.
        services.placements = [&preferences = context.preferences](auto callback) {
            return preferences.modulePlacements.subscribe(std::move(callback));
        };
        // Without these events the module would never hear of sleep or wake, and the engine would
        // keep running.
        services.sleepEvents = context.sleepEvents();
        services.setModuleAvailable = [](ModuleIdentity, bool) {};
        services.telemetry = &context.telemetry;
        services.makeStatusView = [](platform::Size, bool) { return std::make_unique<testing::FakeStatusView>(); };
        ModuleIndicatorController<Indicator>::Parts parts{
            .sampling = std::move(sampling),
            .coordinator = std::make_shared<testing::RecordingCoordinator<Indicator>>(moduleLog),
            .settingsAvailability = std::make_shared<ModuleSettingsAvailability>(),
            .menuBarPresentation = [](auto callback) {
                // Delivers one value at once and returns an empty subscription, so the
                // presentation never changes during the test.
                callback(testing::FakeMenuBarPresentation::bar);
                return platform::Subscription();
            },
            .widthFor = [](testing::FakeMenuBarPresentation) { return 14.0; },
            .makePopoverContent = [](auto&, std::function<void()>) { return std::make_unique<ModuleViewContent>(); },
            .makeSettingsContent = nullptr,
        };
        return std::make_unique<ModuleIndicatorController<Indicator>>(std::move(services), std::move(parts));
    }}});
    // Set explicitly so that the test does not rest on the default placement. It comes before
    // start, so the module is already shown when sampling is decided.
    preferences->setPlacement(ModulePlacement::standalone, ModuleIdentity::cpu);
    controller->start();
    // Work posted to the main queue waits until the test runs it. The same call follows each sleep
    // event below.
    queue.runUntilIdle();
    // The lines below dereference engine, so the test has to end here if the factory never ran.
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->starts, 1);
    ASSERT_TRUE(engine->publish);

    sleepNotifier.simulateWillSleep();
    queue.runUntilIdle();
    // The start count stays at 1 during sleep and cannot show a stop. The emptied publish callback
    // does.
    EXPECT_FALSE(engine->publish) << "sampling stops for sleep";
    EXPECT_EQ(engine->starts, 1);

    sleepNotifier.simulateDidWake();
    queue.runUntilIdle();
    // The same engine is started a second time rather than replaced, which is why the pointer is
    // still usable.
    EXPECT_EQ(engine->starts, 2) << "sampling starts again on wake";
    EXPECT_TRUE(engine->publish);
    controller->stop();
}

TEST_F(AppControllerTest, SettingsPagesCarryTheModulesAvailability) {
    auto availability = std::make_shared<ModuleSettingsAvailability>();
    // A module that does nothing except hand out the availability it was given, so the test holds
    // the same object as the settings page.
    class AvailabilityModule final : public Module {
    public:
        explicit AvailabilityModule(std::shared_ptr<ModuleSettingsAvailability> availability)
            : availability_(std::move(availability)) {}
        ModuleIdentity identity() const override { return ModuleIdentity::sensors; }
        std::shared_ptr<ModuleViewContent> settingsContent() override { return nullptr; }
        std::shared_ptr<ModuleSettingsAvailability> settingsAvailability() override { return availability_; }
        void start() override {}
        void stop() override {}

    private:
        std::shared_ptr<ModuleSettingsAvailability> availability_;
    };
    auto controller = makeControllerWith({{ModuleIdentity::sensors, [availability](const MonitorModuleContext&) {
        return std::make_unique<AvailabilityModule>(availability);
    }}});
    const auto& pages = controller->settingsWindowController().moduleSettingsPages();
    // One module was passed in, yet there are two pages, because the date page comes first. The
    // controller has not been started, so the pages do not depend on start.
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(pages[0].id, ModuleIdentity::date);
    ASSERT_NE(pages[0].availability, nullptr) << "the date page has an availability of its own";
    EXPECT_TRUE(pages[0].availability->isEnabled());
    // Compares pointers: the page must share the date controller's object, not hold one with equal
    // contents.
    EXPECT_EQ(pages[0].availability, controller->menuBarDateController().settingsAvailability());
    EXPECT_EQ(pages[1].availability, availability);

    // Changed after the pages were first read, to show that a page follows the shared object
    // instead of a value taken earlier.
    availability->setEnabled(false);
    EXPECT_FALSE(controller->settingsWindowController().moduleSettingsPages()[1].availability->isEnabled());
}

TEST_F(AppControllerTest, WithoutAFeedThereIsNoSoftwareUpdater) {
    // The fixture passes std::nullopt as updateFeedURL.
    auto controller = makeController({});
    EXPECT_EQ(controller->softwareUpdater(), nullptr);
}

TEST(AppControllerCPUPopover, IsFixedWidthAndClampedInHeight) {
    // The height is the grid height plus 430, held between 460 and 610. A grid of 30 lands exactly
    // on the minimum, 31 is the first to grow to 461, and 180 reaches the maximum, so 400 gives
    // the same 610.
    const std::pair<double, double> cases[] = {{0, 460}, {30, 460}, {31, 461}, {100, 530}, {180, 610}, {400, 610}};
    for (auto [grid, height] : cases) {
        EXPECT_EQ(AppController::cpuPopoverContentSize(grid), (platform::Size{320, height})) << grid;
    }
}

}  // namespace
}  // namespace pelorix

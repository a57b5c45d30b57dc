#include "Pelorix/app/AppController.h"

#include <gtest/gtest.h>

#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/settings/SettingsWindowController.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/WorkerThreads.h"
#include "tests/Pelorix/app/AppTestSupport.h"

namespace pelorix {
namespace {

using testing::EventLog;

const std::vector<std::string> kStatusMenu = {"Settings\u2026", "-", "Quit Pelorix"};

class FakeDateView final : public MenuBarDateDisplaying {
public:
    void showDay(const CalendarDay& day) override { shown = day; }
    double preferredWidth() const override { return 90; }
    CalendarDay shown;
};

class CountingSettingsWindow final : public SettingsWindowPresenting {
public:
    explicit CountingSettingsWindow(std::shared_ptr<int> presented) : presented_(std::move(presented)) {}
    void present(const std::vector<SettingsModulePage>&, SettingsNavigationModel&) override { ++*presented_; }

private:
    std::shared_ptr<int> presented_;
};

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
            factories[identity] = [log = log](const MonitorModuleContext& context) {
                return std::make_unique<testing::RecordingModule>(context.identity, log);
            };
        }
        return std::make_unique<AppController>(
            telemetry, preferences, std::make_shared<UnavailableEventProvider>(), nullptr, nullptr,
            AppControllerEnvironment{
                .application = application,
                .statusBar = statusBar,
                .mainQueue = queue,
                .workers = workers,
                .makeDateView = [] { return std::make_unique<FakeDateView>(); },
                .makeAmbrelContainer = {},
                .makeSettingsWindow = [presented = settingsPresented] {
                    return std::make_unique<CountingSettingsWindow>(presented);
                },
                .updateFeedURL = std::nullopt,
                .currentVersion = {"0.1.0", "1"},
                .updateUserDriver = nullptr,
                .monitorModules = std::move(factories),
                .releaseAllFans = {},
            });
    }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<testing::RecordingTelemetry> telemetry = std::make_shared<testing::RecordingTelemetry>(log);
    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    testing::RecordingApplicationHost host{log};
    QuitCountingDelegate delegate;
    platform::Application application{host, delegate};
    platform::InMemoryStatusBar statusBar;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::shared_ptr<int> settingsPresented = std::make_shared<int>(0);
};

TEST_F(AppControllerTest, StartsModulesInModuleOrderAndStopsThemInReverseThenTelemetry) {
    auto controller = makeController({ModuleIdentity::battery, ModuleIdentity::network, ModuleIdentity::cpu});
    controller->start();
    EXPECT_EQ(*log, (EventLog{"telemetry.start", "mainMenu", "build.network", "build.cpu", "build.battery",
                              "start.network", "start.cpu", "start.battery"}));
    ASSERT_EQ(controller->modules().size(), 4U);
    EXPECT_EQ(controller->modules().front()->identity(), ModuleIdentity::date);
    EXPECT_EQ(statusBar.autosaveNames(), std::vector<std::string>{"Quarvel.MenuBarDate"});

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
    standalone.items.front().trigger();
    EXPECT_EQ(preferences->placement(ModuleIdentity::cpu), ModulePlacement::inAmbrel);
    EXPECT_EQ(controller->makeModuleContextMenu(ModuleIdentity::cpu).outline().front(), "Move Out of The Ambrel");
}

TEST_F(AppControllerTest, AmbrelMovesRecordOneSignalOnlyForRealChanges) {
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
    menu.items[0].trigger();
    EXPECT_EQ(*settingsPresented, 1);
    menu.items[2].trigger();
    EXPECT_EQ(delegate.quitRequests, 1);

    // Menus that outlive the controller do nothing, and its menu builders give empty menus.
    auto builder = controller->contextMenu();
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
    EXPECT_EQ(static_cast<FakeDateView*>(item->content())->shown, MenuBarDateController::today(queue.clock()));

    item->click({platform::MouseButton::left, platform::noModifier, {}});
    EXPECT_EQ(item->menusShown(), 0);
    item->click({platform::MouseButton::right, platform::noModifier, {}});
    ASSERT_EQ(item->menusShown(), 1);
    EXPECT_EQ(item->lastMenu()->outline(), kStatusMenu);
    EXPECT_EQ(item->lastMenuLocation(), (platform::Point{0, statusBar.thickness() + 4}));

    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::date);
    EXPECT_EQ(statusBar.item("Quarvel.MenuBarDate"), nullptr);
}

TEST_F(AppControllerTest, DateItemRefreshesAtMidnight) {
    auto controller = makeController({});
    controller->start();
    const auto before = MenuBarDateController::today(queue.clock());
    queue.advance(std::chrono::hours(24));
    auto* view = static_cast<FakeDateView*>(statusBar.item("Quarvel.MenuBarDate")->content());
    EXPECT_NE(view->shown, before);
    EXPECT_EQ(view->shown, MenuBarDateController::today(queue.clock()));
}

TEST_F(AppControllerTest, SensorsSettingsOpenOnlyWhenTheSensorsPageIsThere) {
    auto without = makeController({ModuleIdentity::cpu});
    without->openSensorsSettings();
    EXPECT_EQ(*settingsPresented, 0);

    auto with = makeController({ModuleIdentity::sensors});
    with->openSensorsSettings();
    EXPECT_EQ(*settingsPresented, 1);
    EXPECT_EQ(with->settingsWindowController().navigation().selectedPage.value(),
              SettingsPage::modulePage(ModuleIdentity::sensors));
}

TEST_F(AppControllerTest, WithoutAFeedTheSoftwareUpdaterIsUnavailable) {
    auto controller = makeController({});
    EXPECT_FALSE(controller->softwareUpdater().canCheckForUpdates());
}

TEST(AppControllerCPUPopover, IsFixedWidthAndClampedInHeight) {
    const std::pair<double, double> cases[] = {{0, 460}, {30, 460}, {31, 461}, {100, 530}, {180, 610}, {400, 610}};
    for (auto [grid, height] : cases) {
        EXPECT_EQ(AppController::cpuPopoverContentSize(grid), (platform::Size{320, height})) << grid;
    }
}

}  // namespace
}  // namespace pelorix

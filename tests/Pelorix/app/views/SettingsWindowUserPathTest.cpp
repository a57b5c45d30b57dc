/*
 * Runs a complete AppController over in-memory platform parts, opens Settings through the status
 * menu and clicks real widgets. Results are read back from the widgets, the preferences, the
 * telemetry, the status bar and the autostart file. The fixture's members hold everything the
 * controller is given, and SetUp builds the controller from them. The derived fixture relies on
 * that timing: its constructor swaps the preferences before SetUp hands them over.
 */
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/settings/SettingsTestSupport.h"
// Before Qt, whose `signals` macro would hide the telemetry's member.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/CommandMenu.h"
#include <QCheckBox>
#include "Pelorix/app/AppController.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/cpu-gpu/views/MenuBarSettingsPageView.h"
#include "Pelorix/cpu-gpu/views/CPUGPUModules.h"
#include "Pelorix/date/MenuBarDateController.h"
#include "Pelorix/preferences/LaunchAtLoginManager.h"
#include "Pelorix/settings/views/GeneralSettingsPageView.h"
#include "Pelorix/settings/views/SettingsDetailPage.h"
#include "Pelorix/settings/views/SettingsSidebarRow.h"
#include "Pelorix/settings/views/SettingsWindow.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/SleepNotifier.h"
#include "platform/WorkerThreads.h"
#include "platform/XdgAutostartLaunchAtLoginManager.h"
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/Pelorix/app/views/SettingsFromTheStatusMenu.h"

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The program's own composition with the real processor and graphics modules, opened the way
// a user opens Settings: from the status items' menu.
class SettingsWindowUserPath : public ::testing::Test {
protected:
    // Built here and not in a member initialiser, since googletest calls SetUp after the whole
    // fixture is constructed. A derived constructor can therefore still replace preferences, and
    // the controller receives the replacement.
    void SetUp() override {
        controller = std::make_unique<AppController>(
            telemetry, preferences, std::make_shared<UnavailableEventProvider>(), nullptr, nullptr,
            AppControllerEnvironment{
                .application = application,
                .statusBar = statusBar,
                .mainQueue = queue,
                .workers = workers,
                .sleepNotifier = sleepNotifier,
                .makeDateView = [] { return std::make_unique<testing::BlankDateView>(); },
                .makeAmbrelContainer = {},
                .makeSettingsWindow = SettingsWindowPresenter::factory({}),
                .updateFeedURL = std::nullopt,
                .currentVersion = {"0.1.0", "1"},
                .updateUserDriver = nullptr,
                .monitorModules = {{ModuleIdentity::cpu, makeCPUModule}, {ModuleIdentity::gpu, makeGPUModule}},
                .releaseAllFans = {},
            });
    }

    void TearDown() override {
        // The controller is destroyed while the status bar, queue, workers and sleep notifier it
        // was given still exist; settle() then runs before those members go away.
        controller.reset();
        testing::settle();
    }

    SettingsWindow* openSettingsFromTheStatusMenu() {
        return testing::openSettingsFromTheStatusMenu(*controller, queue);
    }

    // Declaration order matters from here down: telemetry and host are initialised from log, and
    // application from host and delegate. The controller comes last, so it would be destroyed
    // first even without the reset in TearDown.
    std::shared_ptr<testing::EventLog> log = std::make_shared<testing::EventLog>();
    std::shared_ptr<testing::RecordingTelemetry> telemetry = std::make_shared<testing::RecordingTelemetry>(log);
    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    testing::RecordingApplicationHost host{log};
    testing::IdleDelegate delegate;
    platform::Application application{host, delegate};
    platform::InMemoryStatusBar statusBar;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    platform::FakeSleepNotifier sleepNotifier;
    std::unique_ptr<AppController> controller;
};

TEST_F(SettingsWindowUserPath, ChoosingCPUShowsItsPresentationPicker) {
    SettingsWindow* window = openSettingsFromTheStatusMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(796, 620));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pelorix Settings"));
    auto* sidebar = window->sidebarView();
    EXPECT_EQ(sidebar->listedTitles(), (QStringList{"General", "Date", "CPU", "GPU", "About"}));
    EXPECT_EQ(sidebar->shownPage()->page(), SettingsPage::general());

    // Drops the signals recorded while Settings was opening, so the exact one-element comparison
    // below covers the sidebar click alone.
    testing::recordedSignals(*telemetry).clear();
    testing::clickCentreOf(*sidebar->row(SettingsPage::modulePage(ModuleIdentity::cpu)));
    ASSERT_EQ(sidebar->shownPage()->page(), SettingsPage::modulePage(ModuleIdentity::cpu));
    EXPECT_EQ(sidebar->shownPage()->header()->titleLabel()->text(), QStringLiteral("CPU"));
    auto* cpuPage = sidebar->shownPage()->findChild<MenuBarSettingsPageView*>();
    ASSERT_NE(cpuPage, nullptr) << "the module's own page, not a stand-in";
    // isVisibleTo(window) asks whether the picker would show whenever the window does, so a hidden
    // parent anywhere between the two fails the check.
    EXPECT_TRUE(cpuPage->presentationPicker()->isVisibleTo(window));
    EXPECT_EQ(cpuPage->presentationPicker()->count(), 3);
    EXPECT_EQ(testing::settingsSectionTitles(*cpuPage), (QStringList{"Menu Bar"}));
    EXPECT_EQ(testing::recordedSignals(*telemetry), std::vector<ProductUsageSignal>{ProductUsageSignal::settingsPageViewed(
                                      SettingsPageUsage::cpu, SettingsPageEntryPoint::sidebar)});

    // The module's page belongs to the run, not to one window: closing the window and opening
    // Settings again shows the same page, still there.
    window->close();
    testing::settle();
    SettingsWindow* reopened = openSettingsFromTheStatusMenu();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->sidebarView()->shownPage()->page(), SettingsPage::modulePage(ModuleIdentity::cpu));
    auto* again = reopened->sidebarView()->shownPage()->findChild<MenuBarSettingsPageView*>();
    // Compares addresses, because a newly built page would have the same type and also be found by
    // findChild.
    EXPECT_EQ(again, cpuPage);
    // EXPECT_EQ does not end the test, so again may still be null here and is tested before use.
    EXPECT_TRUE(again && again->presentationPicker()->isVisibleTo(reopened));
}

TEST_F(SettingsWindowUserPath, SwitchingAModuleOffHidesItsStatusItemAtOnce) {
    // Unlike the picker test, this one starts the controller and runs the queue before looking for
    // the CPU item. Finding it first gives the later null check its meaning: the item was there
    // and went away.
    controller->start();
    queue.runUntilIdle();
    ASSERT_NE(statusBar.item("Quarvel.CPUUsageIndicator"), nullptr);
    SettingsWindow* window = openSettingsFromTheStatusMenu();
    ASSERT_NE(window, nullptr);
    auto* cpuRow = window->sidebarView()->moduleRow(ModuleIdentity::cpu);
    // A click flips the switch, so the test insists on it being on beforehand; starting from off,
    // the same click would show the module instead of hiding it.
    ASSERT_TRUE(cpuRow->visibilityToggle()->isChecked());

    testing::clickCentreOf(*cpuRow->visibilityToggle());
    // The test runs neither the queue nor settle() between the click and these checks, so an
    // implementation that left the removal waiting for a later queue run would fail here.
    EXPECT_EQ(preferences->placement(ModuleIdentity::cpu), ModulePlacement::hidden);
    EXPECT_EQ(statusBar.item("Quarvel.CPUUsageIndicator"), nullptr);
    EXPECT_FALSE(cpuRow->visibilityToggle()->isChecked());
    EXPECT_EQ(cpuRow->row()->toolTip(), QStringLiteral("Hidden"));
    controller->stop();
}

// The same program with launch at login kept as a real autostart entry, and no update feed.
class GeneralPageOverAnAutostartFolder : public SettingsWindowUserPath {
protected:
    // The body runs after this class's own members are initialised, so autostart already holds its
    // path, and before SetUp, so the controller is built with these preferences. The program path
    // is a fixed value, which keeps the entry independent of where the test binary lives.
    GeneralPageOverAnAutostartFolder() {
        preferences = std::make_shared<AppPreferences>(
            makeInMemoryAppPreferencesStore(),
            std::make_shared<LoginItemLaunchAtLoginManager>(
                std::make_shared<platform::XdgAutostartLaunchAtLoginManager>(
                    autostart, [] { return std::optional<std::filesystem::path>("/usr/bin/pelorix"); })));
    }

    // Relies on General being the page shown when Settings opens, which holds as long as a test
    // chooses no other page. Gives null when no window appears or when another page is shown.
    GeneralSettingsPageView* openGeneralPage() {
        SettingsWindow* window = openSettingsFromTheStatusMenu();
        return window ? window->sidebarView()->shownPage()->findChild<GeneralSettingsPageView*>() : nullptr;
    }

    // Each of these three is built from the one before, so their order has to stay.
    testing::TemporaryDirectory folder;
    std::filesystem::path autostart = folder / "autostart";
    std::filesystem::path entry = autostart / "me.velkarin.Quarvel.desktop";
};

// The desktop's startup settings switch an entry off by marking it rather than deleting it.
TEST_F(GeneralPageOverAnAutostartFolder, AnEntryTheDesktopSwitchedOffReadsAsOffAndCanBeSwitchedOnAgain) {
    struct Case {
        const char* what;
        const char* mark;
        bool on;
    };
    const Case cases[] = {
        {"left alone", "", true},
        {"hidden", "Hidden=true\n", false},
        {"switched off in GNOME's startup settings", "X-GNOME-Autostart-enabled=false\n", false},
    };
    for (const auto& c : cases) {
        // Rewrites the whole file on each pass, so no mark carries over from the previous row. The
        // mark is appended last and so falls inside the [Desktop Entry] group: the second row ends
        // in Hidden=true and expects the switch to read off.
        testing::writeText(entry, std::string("[Desktop Entry]\nType=Application\nExec=/usr/bin/pelorix\n") + c.mark);
        GeneralSettingsPageView* page = openGeneralPage();
        ASSERT_NE(page, nullptr) << c.what;
        EXPECT_EQ(page->launchAtLoginSwitch()->isChecked(), c.on) << c.what;
        // Closing the window makes the next pass open Settings again, with the switch expected to
        // follow the file as rewritten for that row.
        page->window()->close();
        testing::settle();
    }

    // Starts from the file the last row left, which carries the GNOME mark. The switch is
    // therefore off, and a single click turns it on.
    GeneralSettingsPageView* page = openGeneralPage();
    ASSERT_NE(page, nullptr);
    testing::clickCentreOf(*page->launchAtLoginSwitch());
    EXPECT_TRUE(page->launchAtLoginSwitch()->isChecked());
    EXPECT_EQ(testing::readText(entry).find("X-GNOME-Autostart-enabled=false"), std::string::npos)
        << "switching on writes an entry of its own";
}

TEST_F(GeneralPageOverAnAutostartFolder, WithoutAnUpdateFeedThereIsNoUpdatesSection) {
    GeneralSettingsPageView* page = openGeneralPage();
    ASSERT_NE(page, nullptr);
    // These are null because SetUp passes no updateFeedURL.
    EXPECT_EQ(page->checkNowButton(), nullptr);
    EXPECT_EQ(page->betaSwitch(), nullptr);
    EXPECT_EQ(page->updatesFooter(), nullptr);
    // Searches the visible wording as well, ignoring case, so a leftover label such as "Updates"
    // fails even if the accessors above return null.
    for (auto* label : page->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("update"), Qt::CaseInsensitive))
            << label->text().toStdString();
    }
}

}  // namespace
}  // namespace pelorix::views

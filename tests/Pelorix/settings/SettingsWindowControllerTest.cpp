#include "Pelorix/settings/SettingsWindowController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "Pelorix/preferences/AppPreferences.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/settings/SettingsTestSupport.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;

platform::Task<bool> answerAfterOneSecond(bool answer, int* runs) {
    ++*runs;
    co_await platform::sleepFor(1s);
    co_return answer;
}

class SettingsWindowControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsWindowController> makeController(std::vector<ModuleSettingsPage> pages) {
        return std::make_unique<SettingsWindowController>(
            *preferences, nullptr, std::move(pages), telemetry, queue, [this](SettingsWindowController&) {
                auto window = std::make_unique<testing::FakeSettingsWindow>();
                windows.push_back(window.get());
                return window;
            });
    }

    static ModuleSettingsPage page(ModuleIdentity identity, std::shared_ptr<ModuleSettingsAvailability> availability = {}) {
        return {identity, nullptr, std::move(availability)};
    }

    std::shared_ptr<ModuleSettingsAvailability> batteryCheck(bool answer) {
        return std::make_shared<ModuleSettingsAvailability>(
            [this, answer] { return answerAfterOneSecond(answer, &checkRuns); });
    }

    std::vector<ProductUsageSignal> pageViews(SettingsPageUsage page, SettingsPageEntryPoint entryPoint, int count) {
        return std::vector<ProductUsageSignal>(std::size_t(count), ProductUsageSignal::settingsPageViewed(page, entryPoint));
    }

    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    testing::RecordingProductTelemetry telemetry;
    platform::ManualMainQueue queue;
    std::vector<testing::FakeSettingsWindow*> windows;
    int checkRuns = 0;
};

// A page view is reported only when a window comes on screen and the user asked for it; the
// settings command counts as an engagement every time.
TEST_F(SettingsWindowControllerTest, ReportsPageViewsOnlyForANewlyShownWindowWithAnEntryPoint) {
    struct Case {
        const char* name;
        bool visibleBefore;
        std::optional<SettingsPageEntryPoint> entryPoint;
        std::size_t engagements;
        std::size_t pageViews;
    };
    const Case cases[] = {
        {"new window from the command", false, SettingsPageEntryPoint::command, 1, 1},
        {"visible window from the command", true, SettingsPageEntryPoint::command, 1, 0},
        {"new window from the program", false, std::nullopt, 0, 0},
        {"visible window from the program", true, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        telemetry.engagements.clear();
        telemetry.signals.clear();
        windows.clear();
        auto controller = makeController({page(ModuleIdentity::cpu)});
        if (c.visibleBefore) {
            controller->showWindow(std::nullopt);
            ASSERT_EQ(windows.size(), 1U) << c.name;
        }
        controller->showWindow(c.entryPoint);
        ASSERT_EQ(windows.size(), 1U) << c.name << ": one window";
        EXPECT_TRUE(windows[0]->visible) << c.name;
        EXPECT_EQ(windows[0]->fronted, c.visibleBefore ? 2 : 1) << c.name << ": brought to the front each time";
        EXPECT_EQ(telemetry.engagements.size(), c.engagements) << c.name;
        EXPECT_EQ(telemetry.signals.size(), c.pageViews) << c.name;
        if (c.pageViews == 1) {
            EXPECT_EQ(telemetry.signals[0], ProductUsageSignal::settingsPageViewed(SettingsPageUsage::general,
                                                                                   SettingsPageEntryPoint::command));
        }
    }
}

TEST_F(SettingsWindowControllerTest, SidebarSelectionReportsOnlyARealChange) {
    auto controller = makeController({page(ModuleIdentity::cpu)});
    auto& navigation = controller->navigation();
    navigation.select(SettingsPage::general());
    EXPECT_TRUE(telemetry.signals.empty()) << "General is already selected";

    navigation.select(SettingsPage::modulePage(ModuleIdentity::cpu));
    navigation.select(SettingsPage::modulePage(ModuleIdentity::cpu));
    EXPECT_EQ(navigation.selectedPage.value(), SettingsPage::modulePage(ModuleIdentity::cpu));
    EXPECT_EQ(telemetry.signals, pageViews(SettingsPageUsage::cpu, SettingsPageEntryPoint::sidebar, 1));
}

TEST_F(SettingsWindowControllerTest, AClosedWindowIsRebuiltOnTheSelectedPage) {
    auto controller = makeController({page(ModuleIdentity::cpu)});
    controller->showWindow(SettingsPageEntryPoint::command);
    controller->navigation().select(SettingsPage::about());
    controller->windowWillClose();
    EXPECT_EQ(controller->window(), nullptr);

    telemetry.signals.clear();
    controller->showWindow(SettingsPageEntryPoint::command);
    ASSERT_EQ(windows.size(), 2U) << "a new window";
    EXPECT_EQ(controller->window(), windows[1]);
    EXPECT_EQ(telemetry.signals, pageViews(SettingsPageUsage::about, SettingsPageEntryPoint::command, 1));
}

// The battery's check runs before the first window shows, once; what it answers is in the
// preferences by then, and the battery page is offered only when the machine has one.
TEST_F(SettingsWindowControllerTest, ResolvesTheBatteryBeforeTheFirstWindow) {
    for (bool hasBattery : {false, true}) {
        windows.clear();
        checkRuns = 0;
        preferences = testing::makeTestPreferences();
        auto battery = batteryCheck(hasBattery);
        auto controller = makeController({page(ModuleIdentity::date), page(ModuleIdentity::cpu),
                                          page(ModuleIdentity::battery, battery)});
        controller->showWindow(SettingsPageEntryPoint::command);
        EXPECT_TRUE(windows.empty()) << hasBattery << ": no window before the answer";
        EXPECT_TRUE(controller->isPreparingWindow());

        queue.advance(1s);
        ASSERT_EQ(windows.size(), 1U) << hasBattery;
        EXPECT_FALSE(controller->isPreparingWindow());
        EXPECT_EQ(preferences->unavailableModuleIdentities.value().contains(ModuleIdentity::battery), !hasBattery);
        const auto visible = SettingsWindowController::visibleModuleSettingsPages(controller->moduleSettingsPages());
        EXPECT_EQ(visible.size(), hasBattery ? 3U : 2U) << hasBattery;
        EXPECT_EQ(visible.back().id, hasBattery ? ModuleIdentity::battery : ModuleIdentity::cpu);

        controller->windowWillClose();
        controller->showWindow(std::nullopt);
        queue.advance(1s);
        EXPECT_EQ(windows.size(), 2U) << hasBattery << ": shown at once the second time";
        EXPECT_EQ(checkRuns, 1) << hasBattery;
    }
}

TEST_F(SettingsWindowControllerTest, ShowsDuringPreparationGiveOneWindowWithTheFirstEntryPoint) {
    auto controller = makeController({page(ModuleIdentity::battery, batteryCheck(true))});
    controller->showWindow(std::nullopt);
    controller->showWindow(SettingsPageEntryPoint::command);
    queue.advance(1s);
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_EQ(windows[0]->fronted, 1);
    EXPECT_TRUE(telemetry.engagements.empty()) << "the second request was dropped with its entry point";
    EXPECT_TRUE(telemetry.signals.empty());
}

TEST_F(SettingsWindowControllerTest, AControllerGoneDuringPreparationShowsNothing) {
    auto controller = makeController({page(ModuleIdentity::battery, batteryCheck(true))});
    controller->showWindow(SettingsPageEntryPoint::command);
    controller.reset();
    queue.advance(2s);
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(telemetry.engagements.empty());
}

// The rest of the program learns which modules this machine lacks each time the window shows.
TEST_F(SettingsWindowControllerTest, CopiesAvailabilityIntoThePreferencesOnEveryShow) {
    auto cpu = std::make_shared<ModuleSettingsAvailability>();
    auto controller = makeController({page(ModuleIdentity::date), page(ModuleIdentity::cpu, cpu)});
    // Modules this build lacks count as unavailable too.
    const std::set<ModuleIdentity> notBuilt = {ModuleIdentity::network, ModuleIdentity::gpu,     ModuleIdentity::memory,
                                               ModuleIdentity::disk,    ModuleIdentity::sensors, ModuleIdentity::battery};
    controller->showWindow(std::nullopt);
    EXPECT_EQ(preferences->unavailableModuleIdentities.value(), notBuilt);

    cpu->setEnabled(false);
    controller->showWindow(std::nullopt);
    EXPECT_TRUE(preferences->unavailableModuleIdentities.value().contains(ModuleIdentity::cpu));

    cpu->setEnabled(true);
    controller->showWindow(std::nullopt);
    EXPECT_EQ(preferences->unavailableModuleIdentities.value(), notBuilt);
}

}  // namespace
}  // namespace pelorix

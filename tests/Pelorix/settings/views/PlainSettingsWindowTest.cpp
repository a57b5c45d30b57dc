#include "Pelorix/settings/views/PlainSettingsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

#include <chrono>

#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "platform/views/QtMenuBuilder.h"

// Qt's own hook for delivering a key press to the shortcut map, as the window system would; the
// project does not link Qt's test library, which is its usual caller.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

using namespace std::chrono_literals;

std::shared_ptr<ModuleSettingsAvailability> availability(bool enabled) {
    auto made = std::make_shared<ModuleSettingsAvailability>();
    made->setEnabled(enabled);
    return made;
}

platform::Task<bool> answerAfterOneSecond(bool answer, int* runs) {
    ++*runs;
    co_await platform::sleepFor(1s);
    co_return answer;
}

TEST(PlainSettingsWindow, ListsModulePagesAndMarksUnavailableOnes) {
    SettingsNavigationModel navigation;
    PlainSettingsWindow window([] { return new QLabel(QStringLiteral("About page")); });
    window.showPages({{ModuleIdentity::date, availability(true)}, {ModuleIdentity::battery, availability(false)}},
                     navigation);
    EXPECT_EQ(window.sidebarTitles(), (QStringList{"General", "About", "Date", "Battery"}));
    EXPECT_EQ(window.selectedPageText(), QStringLiteral("General"));

    navigation.selectedPage.set(SettingsPage::modulePage(ModuleIdentity::battery));
    EXPECT_EQ(window.selectedPageText(), QStringLiteral("Unavailable on this Mac"));
}

TEST(PlainSettingsWindow, MainMenuKeysStillWorkWhileTheWindowIsActive) {
    int quits = 0;
    auto appMenu = std::make_shared<platform::Menu>(
        "", std::vector{platform::MenuItem::withAction("Quit Pelorix", [&quits] { ++quits; }, "q")});
    const platform::Menu mainMenu("", {platform::MenuItem::withSubmenu("", appMenu)});
    QWidget shortcutHost(nullptr, Qt::Tool);  // where the application installs its main menu's keys
    platform::views::installApplicationShortcuts(mainMenu, shortcutHost);
    shortcutHost.show();

    PlainSettingsWindow window(nullptr, &mainMenu);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);

    qt_sendShortcutOverrideEvent(&window, 0, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
    QApplication::processEvents();
    EXPECT_EQ(quits, 1);

    // The window's menu bar still shows the key beside the command.
    const auto* bar = window.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().front()->menu()->actions().front()->text(), QStringLiteral("Quit Pelorix\tCtrl+Q"));
}

TEST(SettingsWindowController, HidesTheBatteryPageWhileItIsUnavailable) {
    platform::ManualMainQueue queue;
    auto battery = availability(false);
    SettingsWindowController controller(queue, {}, std::make_shared<SettingsNavigationModel>(), {});
    const std::vector<SettingsModulePage> pages = {{ModuleIdentity::cpu, availability(false)},
                                                   {ModuleIdentity::battery, battery}};
    ASSERT_EQ(controller.visibleModuleSettingsPages(pages).size(), 1U);
    EXPECT_EQ(controller.visibleModuleSettingsPages(pages)[0].id, ModuleIdentity::cpu);
    battery->setEnabled(true);
    EXPECT_EQ(controller.visibleModuleSettingsPages(pages).size(), 2U);
}

// A page's one-time check runs once the window is asked for, and the shown page follows its answer.
TEST(SettingsWindowController, RunsEachPagesCheckOnceAndShowsItsAnswer) {
    struct Case {
        bool answer;
        const char* shown;
    };
    for (const Case& c : {Case{true, "CPU"}, Case{false, "Unavailable on this Mac"}}) {
        platform::ManualMainQueue queue;
        int runs = 0;
        auto checked = std::make_shared<ModuleSettingsAvailability>(
            [&runs, answer = c.answer] { return answerAfterOneSecond(answer, &runs); });
        auto navigation = std::make_shared<SettingsNavigationModel>();
        PlainSettingsWindowPresenter* presenter = nullptr;
        SettingsWindowController controller(queue, {{ModuleIdentity::cpu, checked}}, navigation, [&presenter] {
            auto made = std::make_unique<PlainSettingsWindowPresenter>(nullptr);
            presenter = made.get();
            return made;
        });
        EXPECT_EQ(runs, 0) << "nothing is checked before the window is wanted";

        controller.showWindow(std::nullopt);
        ASSERT_NE(presenter, nullptr);
        navigation->selectedPage.set(SettingsPage::modulePage(ModuleIdentity::cpu));
        queue.advance(1s);
        EXPECT_EQ(presenter->window()->selectedPageText(), QString::fromUtf8(c.shown)) << c.answer;

        controller.showWindow(std::nullopt);
        queue.advance(1s);
        EXPECT_EQ(runs, 1) << c.answer;
        EXPECT_EQ(presenter->window()->selectedPageText(), QString::fromUtf8(c.shown)) << c.answer;
    }
}

}  // namespace
}  // namespace pelorix::views

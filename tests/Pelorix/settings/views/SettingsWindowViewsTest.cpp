#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/settings/SettingsTestSupport.h"
// Before Qt, whose `signals` macro would hide the telemetry's member.

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/SoftwareUpdating.h"
#include "Pelorix/settings/views/GeneralSettingsPageView.h"
#include "Pelorix/settings/views/ModuleSettingsDetail.h"
#include "Pelorix/settings/views/SettingsDetailPage.h"
#include "Pelorix/settings/views/SettingsSidebarRow.h"
#include "Pelorix/settings/views/SettingsWindow.h"
#include "platform/ManualMainQueue.h"
#include "platform/views/ApplicationColorScheme.h"
#include "platform/views/QtMenuBuilder.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/FocusGrab.h"
#include "tests/support/QtTestApplication.h"

// Qt's own hook for delivering a key press to the shortcut map, as the window system would; the
// project does not link Qt's test library, which is its usual caller.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The contrast ratio of two colours as legibility guidelines define it: 1 for the same
// luminance, 21 for black on white.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](float channel) {
            return channel <= 0.03928F ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

std::shared_ptr<ModuleViewContent> pageContent(const QString& text) {
    return std::make_shared<ModuleWidgetContent>(new QLabel(text));
}

// A settings window over chosen module pages, built as the program builds it.
class SettingsWindowViews : public ::testing::Test {
protected:
    void TearDown() override {
        controller.reset();
        testing::settle();
    }

    SettingsWindow* open(std::vector<ModuleSettingsPage> pages, SoftwareUpdating* updater = nullptr) {
        controller = std::make_unique<SettingsWindowController>(
            *preferences, updater, std::move(pages), telemetry, queue, SettingsWindowPresenter::factory({}));
        controller->showWindow(SettingsPageEntryPoint::command);
        queue.runUntilIdle();
        testing::settle();
        auto* presenter = dynamic_cast<SettingsWindowPresenter*>(controller->window());
        return presenter ? presenter->window() : nullptr;
    }

    std::vector<ModuleSettingsPage> everyModule() {
        std::vector<ModuleSettingsPage> pages;
        for (auto identity : allModuleIdentities) {
            availabilities[identity] = std::make_shared<ModuleSettingsAvailability>();
            pages.push_back({identity, pageContent(QString::fromUtf8(rawValue(identity).data())), availabilities[identity]});
        }
        return pages;
    }

    std::shared_ptr<AppPreferences> preferences = testing::makeTestPreferences();
    testing::ConsentTelemetry telemetry;
    platform::ManualMainQueue queue;
    std::unique_ptr<SettingsWindowController> controller;
    std::map<ModuleIdentity, std::shared_ptr<ModuleSettingsAvailability>> availabilities;
};

TEST_F(SettingsWindowViews, ABatteryThatGoesAwayTakesTheWindowBackToGeneralSilently) {
    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    auto* sidebar = window->sidebarView();
    EXPECT_EQ(sidebar->listedTitles(), (QStringList{"General", "Date", "Network", "CPU", "GPU", "Memory", "Disk",
                                                    "Sensors", "Battery", "About"}));
    testing::clickCentreOf(*sidebar->row(SettingsPage::modulePage(ModuleIdentity::battery)));
    ASSERT_EQ(sidebar->shownPage()->page(), SettingsPage::modulePage(ModuleIdentity::battery));

    testing::recordedSignals(telemetry).clear();
    availabilities[ModuleIdentity::battery]->setEnabled(false);
    testing::settle();
    EXPECT_EQ(sidebar->listedTitles(), (QStringList{"General", "Date", "Network", "CPU", "GPU", "Memory", "Disk",
                                                    "Sensors", "About"}));
    EXPECT_EQ(sidebar->shownPage()->page(), SettingsPage::general());
    EXPECT_TRUE(testing::recordedSignals(telemetry).empty());

    testing::clickCentreOf(*sidebar->row(SettingsPage::general()));
    EXPECT_TRUE(testing::recordedSignals(telemetry).empty()) << "choosing the shown page again reports nothing";
}

// Any other module this machine lacks keeps its row; its page shows dimmed under the overlay.
TEST_F(SettingsWindowViews, AnUnavailableModuleKeepsItsRowAndShowsTheOverlay) {
    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    auto* sidebar = window->sidebarView();
    testing::clickCentreOf(*sidebar->row(SettingsPage::modulePage(ModuleIdentity::sensors)));
    auto* detail = sidebar->shownPage()->findChild<ModuleSettingsDetail*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->overlay()->isVisible());
    EXPECT_TRUE(detail->moduleContent()->isEnabled());

    // The module finds out while the window is open.
    availabilities[ModuleIdentity::sensors]->setEnabled(false);
    testing::settle();
    auto* row = sidebar->moduleRow(ModuleIdentity::sensors);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->row()->toolTip(), QStringLiteral("Unavailable"));
    EXPECT_FALSE(row->visibilityToggle()->isEnabled());
    EXPECT_EQ(row->visibilityToggle()->toolTip(), QStringLiteral("Unavailable on this computer"));
    EXPECT_TRUE(detail->overlay()->isVisible());
    EXPECT_EQ(detail->overlay()->headline()->text(), QStringLiteral("Sensors is unavailable on this computer"));
    EXPECT_FALSE(detail->moduleContent()->isEnabled());
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(detail->moduleContent()->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), ModuleSettingsDetail::disabledOpacity);
}

TEST_F(SettingsWindowViews, TheLastVisibleModulesSwitchIsDisabled) {
    for (auto identity : allModuleIdentities) {
        if (identity != ModuleIdentity::network) preferences->setPlacement(ModulePlacement::hidden, identity);
    }
    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    auto* network = window->sidebarView()->moduleRow(ModuleIdentity::network)->visibilityToggle();
    EXPECT_TRUE(network->isChecked());
    EXPECT_FALSE(network->isEnabled());
    EXPECT_EQ(network->toolTip(), QStringLiteral("Pelorix keeps one module visible so Settings stays reachable."));
    EXPECT_EQ(network->accessibleName(), QStringLiteral("Show Network"));
    auto* cpu = window->sidebarView()->moduleRow(ModuleIdentity::cpu)->visibilityToggle();
    EXPECT_TRUE(cpu->isEnabled());

    testing::recordedSignals(telemetry).clear();
    testing::clickCentreOf(*cpu);
    EXPECT_EQ(preferences->placement(ModuleIdentity::cpu), ModulePlacement::standalone);
    EXPECT_EQ(testing::recordedSignals(telemetry).size(), 1U) << "the placement change is reported";
    EXPECT_TRUE(network->isEnabled()) << "with a second module shown, the first may go";
}

// A screen reader's Toggle acts as a click does: the module shows or hides, the change is stored and
// reported once, and the switch shows the outcome.
TEST_F(SettingsWindowViews, EachModulesSwitchActsOnAScreenReadersToggle) {
    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    std::vector<ModuleIdentity> toggled;
    for (auto identity : allModuleIdentities) {
        auto* row = window->sidebarView()->moduleRow(identity);
        if (!row || row->isHidden() || !row->visibilityToggle()->isEnabled()) continue;
        auto* toggle = row->visibilityToggle();
        const std::string name(rawValue(identity));
        const bool shown = preferences->placement(identity) != ModulePlacement::hidden;
        for (bool wanted : {!shown, shown}) {
            testing::recordedSignals(telemetry).clear();
            ASSERT_TRUE(testing::toggleAsAScreenReaderDoes(*toggle)) << name;
            testing::settle();
            EXPECT_EQ(preferences->placement(identity) != ModulePlacement::hidden, wanted) << name;
            const auto stored = preferences->store().modulePlacements();
            ASSERT_TRUE(stored.contains(identity)) << name << ": the change is kept";
            EXPECT_EQ(stored.at(identity) != ModulePlacement::hidden, wanted) << name;
            EXPECT_EQ(toggle->isChecked(), wanted) << name;
            EXPECT_EQ(testing::recordedSignals(telemetry).size(), 1U) << name;
        }
        toggled.push_back(identity);
    }
    EXPECT_TRUE(std::ranges::find(toggled, ModuleIdentity::gpu) != toggled.end());
}

// An open popover, and a menu opened from it, hold the keyboard and stay above every window:
// Settings closes both before it shows and gives the keyboard to its selected page.
TEST_F(SettingsWindowViews, OpeningClosesOpenPopoversAndFocusesTheSelectedPage) {
    QWidget popover(nullptr, Qt::Popup);
    popover.resize(120, 80);
    popover.show();
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(10, 10));
    testing::settle();
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);

    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(window->focusWidget(), window->sidebarView()->row(SettingsPage::general()));

    controller->navigation().select(SettingsPage::modulePage(ModuleIdentity::gpu));
    popover.show();
    testing::settle();
    controller->showWindow(SettingsPageEntryPoint::command);
    queue.runUntilIdle();
    testing::settle();
    EXPECT_FALSE(popover.isVisible()) << "the window was already open";
    EXPECT_EQ(window->focusWidget(), window->sidebarView()->row(SettingsPage::modulePage(ModuleIdentity::gpu)));
}

// A sidebar row that holds the keyboard draws a ring, the selected row's filled shape too.
TEST_F(SettingsWindowViews, TheFocusedSidebarRowDrawsARing) {
    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    for (const auto& page : {SettingsPage::general(), SettingsPage::about()}) {
        auto* row = window->sidebarView()->row(page);
        ASSERT_NE(row, nullptr);
        EXPECT_GT(testing::pixelsChangedByFocus(*row), 20) << row->text().toStdString();
    }
}

TEST_F(SettingsWindowViews, TheWindowDrawsItsPanelsTintAndPageTile) {
    auto* window = open({{ModuleIdentity::cpu, pageContent("cpu page"), nullptr}});
    ASSERT_NE(window, nullptr);
    const QImage image = window->grab().toImage();
    ASSERT_EQ(image.size(), QSize(796, 620));

    // The General page's large tile: its grey gradient near the tile's top-left corner.
    auto* header = window->sidebarView()->shownPage()->header();
    const QPoint headerOrigin = header->mapTo(window, QPoint(0, 0));
    const QPoint tileCorner = headerOrigin + QPoint(24 + 2 + 6, (SettingsPageHeader::height - 44) / 2 + 6);
    const QColor tile = image.pixelColor(tileCorner);
    EXPECT_NEAR(tile.red(), 0x82, 10);
    EXPECT_EQ(tile.red(), tile.blue()) << "grey";

    // The tint follows the appearance at once.
    auto* tint = window->glass()->tint();
    QPalette dark = tint->palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    tint->setPalette(dark);
    EXPECT_EQ(tint->tintColor().rgb(), QColor(0x12, 0x16, 0x1D).rgb());
    EXPECT_NEAR(tint->tintColor().alphaF(), 0.52, 0.01);
    QPalette light = tint->palette();
    light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    tint->setPalette(light);
    const QImage tinted = tint->grab().toImage();
    const QColor shown = tinted.pixelColor(tinted.width() / 2, 4);
    EXPECT_EQ(tint->tintColor().rgb(), QColor(0xF7, 0xFA, 0xFC).rgb());
    EXPECT_GT(shown.lightness(), 200);
}

// Every text of the open window stays readable when the desktop switches between light and dark:
// the ones in a secondary or tertiary shade take it again from the new palette. The boxes around
// the sections' rows stay as visible as in light.
TEST_F(SettingsWindowViews, TheOpenWindowFollowsTheDesktopsDarkStyle) {
    auto* window = open(everyModule());
    ASSERT_NE(window, nullptr);
    platform::Published<platform::ColorSchemePreference> preference{platform::ColorSchemePreference::noPreference};
    const platform::views::ApplicationColorScheme scheme(preference);
    const auto unreadable = [window] {
        const QColor background = window->palette().color(QPalette::Window);
        QStringList texts;
        for (const auto* label : window->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
            const QColor ink = label->palette().color(QPalette::WindowText);
            if (std::abs(ink.lightness() - background.lightness()) < 100) texts << label->text();
        }
        return texts;
    };
    const auto windowShade = [window] {
        const QImage image = window->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() - 20).lightness();
    };
    // The box around each section's rows, against the page inside it, as drawn.
    const auto faintGroupOutlines = [window] {
        const QImage image = window->grab().toImage();
        QStringList faint;
        for (const auto* group : window->findChildren<QFrame*>(QStringLiteral("SettingsGroup"))) {
            if (!group->isVisibleTo(window)) continue;
            const QPoint edge = group->mapTo(window, QPoint(0, group->height() / 2));
            const double ratio = contrast(image.pixelColor(edge), image.pixelColor(edge + QPoint(4, 0)));
            if (ratio < 1.5) faint << QString::number(ratio, 'f', 2);
        }
        return faint;
    };
    ASSERT_FALSE(window->findChildren<QFrame*>(QStringLiteral("SettingsGroup")).isEmpty());
    ASSERT_TRUE(unreadable().isEmpty()) << unreadable().join(", ").toStdString();
    EXPECT_TRUE(faintGroupOutlines().isEmpty()) << faintGroupOutlines().join(", ").toStdString();
    const int lightShade = windowShade();

    for (const auto appearance :
         {platform::ColorSchemePreference::dark, platform::ColorSchemePreference::noPreference}) {
        preference.set(appearance);
        testing::settle();
        EXPECT_TRUE(unreadable().isEmpty()) << unreadable().join(", ").toStdString();
        EXPECT_TRUE(faintGroupOutlines().isEmpty()) << faintGroupOutlines().join(", ").toStdString();
        const bool dark = appearance == platform::ColorSchemePreference::dark;
        EXPECT_EQ(window->glass()->tint()->tintColor().rgb(), dark ? 0xFF12161Du : 0xFFF7FAFCu);
        if (dark) {
            EXPECT_LT(windowShade(), lightShade - 100);
        } else {
            EXPECT_EQ(windowShade(), lightShade);
        }
    }
}

TEST_F(SettingsWindowViews, MainMenuKeysStillWorkWhileTheWindowIsActive) {
    int quits = 0;
    auto appMenu = std::make_shared<platform::Menu>(
        "", std::vector{platform::MenuItem::withAction("Quit Pelorix", [&quits] { ++quits; }, "q")});
    const platform::Menu mainMenu("", {platform::MenuItem::withSubmenu("", appMenu)});
    QWidget shortcutHost(nullptr, Qt::Tool);  // where the application installs its main menu's keys
    platform::views::installApplicationShortcuts(mainMenu, shortcutHost);
    shortcutHost.show();

    controller = std::make_unique<SettingsWindowController>(*preferences, nullptr, std::vector<ModuleSettingsPage>{},
                                                            telemetry, queue, SettingsWindowPresenter::factory({}));
    SettingsWindow window(*controller, {}, &mainMenu);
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
    EXPECT_EQ(window.size(), QSize(796, 620)) << "the menu bar sits inside the window's size";
}

// The General page, built as the window builds it.
class GeneralSettingsPage : public ::testing::Test {
protected:
    std::unique_ptr<GeneralSettingsPageView> makePage(SoftwareUpdating* updater = nullptr) {
        auto page = std::make_unique<GeneralSettingsPageView>(fixture.preferences(), updater, telemetry,
                                                              GeneralSettingsPageView::Sources{});
        testing::settle();
        return page;
    }

    testing::PreferencesFixture fixture;
    testing::ConsentTelemetry telemetry;
};

TEST_F(GeneralSettingsPage, AmbrelButtonsFollowTheSummary) {
    auto& preferences = fixture.preferences();
    // The date stays: it is no monitor, and one module always remains in the menu bar.
    for (auto identity : allModuleIdentities) {
        if (identity != ModuleIdentity::date) preferences.setPlacement(ModulePlacement::hidden, identity);
    }
    auto page = makePage();
    EXPECT_EQ(page->ambrelSummary()->text(), QStringLiteral("All monitors are hidden."));
    EXPECT_FALSE(page->separateAllButton()->isEnabled());
    EXPECT_FALSE(page->mergeAllButton()->isEnabled());

    for (auto identity : {ModuleIdentity::cpu, ModuleIdentity::memory}) {
        preferences.setPlacement(ModulePlacement::inAmbrel, identity);
    }
    // A module this machine lacks counts nowhere.
    preferences.setPlacement(ModulePlacement::standalone, ModuleIdentity::battery);
    preferences.setModule(ModuleIdentity::battery, false);
    testing::settle();
    EXPECT_EQ(page->ambrelSummary()->text(), QStringLiteral("All 2 visible monitors are in The Ambrel."));
    EXPECT_FALSE(page->mergeAllButton()->isEnabled());
    ASSERT_TRUE(page->separateAllButton()->isEnabled());

    testing::recordedSignals(telemetry).clear();
    page->separateAllButton()->click();
    testing::settle();
    EXPECT_EQ(preferences.placement(ModuleIdentity::cpu), ModulePlacement::standalone);
    EXPECT_EQ(preferences.placement(ModuleIdentity::memory), ModulePlacement::standalone);
    EXPECT_EQ(testing::recordedSignals(telemetry), std::vector<ProductUsageSignal>{
                                     ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::separateAll)});
    EXPECT_EQ(page->ambrelSummary()->text(), QStringLiteral("2 monitors have their own menu bar items."));
    EXPECT_TRUE(page->mergeAllButton()->isEnabled());
    EXPECT_FALSE(page->separateAllButton()->isEnabled());
}

TEST_F(GeneralSettingsPage, SectionsFollowWhatTheBuildOffers) {
    struct Case {
        bool analytics;
        bool crash;
        bool updater;
        const char* updatesFooterStart;  // none: no Updates section
    };
    const Case cases[] = {
        {false, false, true, "Pelorix checks for updates over the internet. This is the only"},
        {true, false, true, "Pelorix checks for updates over the internet. Product Telemetry"},
        {true, true, false, nullptr},
    };
    InMemorySoftwareUpdater updater;
    for (const auto& c : cases) {
        telemetry.analyticsAvailable = c.analytics;
        telemetry.crashAvailable = c.crash;
        auto page = makePage(c.updater ? &updater : nullptr);
        const bool privacy = c.analytics || c.crash;
        EXPECT_EQ(page->privacySection() != nullptr, privacy) << c.analytics << c.crash;
        EXPECT_EQ(page->usageAnalyticsSwitch() != nullptr, c.analytics);
        EXPECT_EQ(page->crashReportsSwitch() != nullptr, c.crash);
        EXPECT_EQ(page->checkNowButton() != nullptr, c.updater);
        if (c.updatesFooterStart) {
            EXPECT_TRUE(page->updatesFooter()->text().startsWith(QString::fromUtf8(c.updatesFooterStart)))
                << page->updatesFooter()->text().toStdString();
        }
    }
}

TEST_F(GeneralSettingsPage, PrivacySwitchesRefreshEachOther) {
    auto page = makePage();
    ASSERT_TRUE(page->usageAnalyticsSwitch()->isChecked());
    ASSERT_TRUE(page->crashReportsSwitch()->isChecked());
    page->crashReportsSwitch()->click();
    testing::settle();
    EXPECT_FALSE(telemetry.crashEnabled);
    EXPECT_FALSE(page->crashReportsSwitch()->isChecked());
    EXPECT_TRUE(page->usageAnalyticsSwitch()->isChecked());

    telemetry.refusesChanges = true;
    page->usageAnalyticsSwitch()->click();
    testing::settle();
    EXPECT_TRUE(page->usageAnalyticsSwitch()->isChecked()) << "back to what the telemetry holds";
}

TEST_F(GeneralSettingsPage, BetaSwitchAndCheckNowGoThroughTheUpdater) {
    fixture.preferences().updateChannel.set(UpdateChannel::beta);
    InMemorySoftwareUpdater updater(UpdateChannel::beta);
    auto page = makePage(&updater);
    ASSERT_TRUE(page->betaSwitch()->isChecked());
    page->betaSwitch()->click();
    testing::settle();
    EXPECT_EQ(fixture.preferences().updateChannel.value(), UpdateChannel::release);
    EXPECT_EQ(updater.channel, UpdateChannel::release);
    EXPECT_EQ(testing::recordedSignals(telemetry), std::vector<ProductUsageSignal>{ProductUsageSignal::featureSettingChanged(
                                     FeatureSettingUsage::betaUpdates(FeatureEnabledUsageSelection::disabled))});
    EXPECT_FALSE(page->betaSwitch()->isChecked());

    page->checkNowButton()->click();
    EXPECT_EQ(updater.checkCount, 1);
    updater.canCheck = false;
    page->show();
    testing::settle();
    EXPECT_FALSE(page->checkNowButton()->isEnabled());
}

// Each switch acts on a screen reader's Toggle, which changes the box without a click, as it acts on
// a click: what the switch controls changes, and the switch shows what was taken.
TEST_F(GeneralSettingsPage, EachSwitchActsOnAScreenReadersToggle) {
    InMemorySoftwareUpdater updater(UpdateChannel::release);
    auto page = makePage(&updater);
    page->show();
    testing::settle();
    struct Case {
        const char* name;
        QCheckBox* box;
        std::function<bool()> taken;
    };
    const Case cases[] = {
        {"launch at login", page->launchAtLoginSwitch(),
         [&] { return fixture.loginItem->currentStatus == platform::LoginItemStatus::enabled; }},
        {"beta updates", page->betaSwitch(), [&] { return updater.channel == UpdateChannel::beta; }},
        {"usage analytics", page->usageAnalyticsSwitch(), [&] { return telemetry.analyticsEnabled; }},
        {"crash reports", page->crashReportsSwitch(), [&] { return telemetry.crashEnabled; }},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.box, nullptr) << c.name;
        const bool before = c.taken();
        ASSERT_EQ(c.box->isChecked(), before) << c.name;
        for (bool wanted : {!before, before}) {
            ASSERT_TRUE(testing::toggleAsAScreenReaderDoes(*c.box)) << c.name;
            testing::settle();
            EXPECT_EQ(c.taken(), wanted) << c.name;
            EXPECT_EQ(c.box->isChecked(), wanted) << c.name;
        }
    }
}

TEST_F(GeneralSettingsPage, LaunchAtLoginIsReadAgainEachTimeThePageShows) {
    fixture.loginItem->currentStatus = platform::LoginItemStatus::enabled;
    auto page = makePage();
    page->show();
    testing::settle();
    EXPECT_TRUE(page->launchAtLoginSwitch()->isChecked());

    // The user removed the login item outside the program.
    page->hide();
    fixture.loginItem->currentStatus = platform::LoginItemStatus::notRegistered;
    page->show();
    testing::settle();
    EXPECT_FALSE(page->launchAtLoginSwitch()->isChecked());

    // A failed change leaves the switch at the real state and says so beneath it.
    fixture.loginItem->failure = platform::LoginItemError{13, "denied"};
    page->launchAtLoginSwitch()->click();
    testing::settle();
    EXPECT_FALSE(page->launchAtLoginSwitch()->isChecked());
    EXPECT_TRUE(page->startupFooter()->isVisible());
    EXPECT_EQ(page->startupFooter()->text(), QStringLiteral("Launch at Login could not be updated."));
}

}  // namespace
}  // namespace pelorix::views

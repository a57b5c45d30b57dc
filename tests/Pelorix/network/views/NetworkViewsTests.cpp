/*
 * Tests the network module's Qt widgets: the popover, its hero stage, the settings page and the
 * location consent question. The popover tests push states into a NetworkSpeedViewModel and read
 * the visible widgets back, while user choices leave through callbacks that the fixture records.
 * The settings and consent tests work on a PreferencesFixture and check the store as well as what
 * is shown. One test builds the module through makeNetworkModule and opens its popover by clicking
 * the status item. The widgets need a QApplication to exist before the first test.
 */
#include <gtest/gtest.h>

// Before any Qt header: Qt's keyword macros would rewrite the recording telemetry's member.
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix::testing {
// Qt defines `signals` as a macro, so code below the Qt includes cannot name that member and
// counts through this function instead.
inline std::size_t recordedSignalCount(const RecordingProductTelemetry& telemetry) { return telemetry.signals.size(); }
}  // namespace pelorix::testing

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>

#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/network/views/ConsentLocationAuthority.h"
#include "Pelorix/network/views/HoverRevealed.h"
#include "Pelorix/network/views/NetworkHeroStageView.h"
#include "Pelorix/network/views/NetworkModuleSettingsPageView.h"
#include "Pelorix/network/views/NetworkPopoverView.h"
#include "Pelorix/network/views/NetworkModules.h"
#include "Pelorix/network/views/NetworkSectionViews.h"
#include "Pelorix/modules/views/TopProcessesSection.h"
#include "Pelorix/modules/MonitorModuleContext.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/SleepNotifier.h"
#include "platform/WorkerThreads.h"
#include "tests/Pelorix/modules/ControllerTestDoubles.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/AccessibleToggle.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

// Registered during static initialisation, so GoogleTest sets the environment up before the first
// test and deletes it at the end; the pointer is not needed afterwards.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

class RecordingClipboard final : public platform::Clipboard {
public:
    void copyPlainText(const std::string& text) override { copied.push_back(text); }
    std::vector<std::string> copied;
};

MeasuredInterface eth0() {
    return {{2, "eth0", "02:00:00:00:00:01"}, NetworkInterfaceFunctionalType::wired};
}

NetworkThroughputState known(double upload, double download) {
    return NetworkThroughputState::known({upload, download, {eth0()}, TopProcessesState::unavailable()});
}

struct PopoverFixture : ::testing::Test {
    NetworkSpeedViewModel model;
    RecordingClipboard clipboard;
    std::vector<NetworkThroughputHistoryWindow> chosen;
    std::vector<WiFiDetailsRecoveryAction> recoveries;
    int dismissed = 0;

    std::unique_ptr<NetworkPopoverView> make() {
        auto view = std::make_unique<NetworkPopoverView>(
            model, 800,
            NetworkPopoverView::Actions{[this](NetworkThroughputHistoryWindow w) { chosen.push_back(w); },
                                        [this](WiFiDetailsRecoveryAction a) { recoveries.push_back(a); },
                                        [this] { ++dismissed; }},
            clipboard);
        view->resize(320, 700);
        // isVisible on a child is false until its top-level window is shown, so without this the
        // visibility checks would fail.
        view->show();
        return view;
    }

    static int visibleDividers(QWidget& view) {
        int count = 0;
        // Looks at direct children only, so a line drawn inside a section does not count as a
        // divider between sections.
        for (auto* frame : view.findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (frame->frameShape() == QFrame::HLine && frame->isVisible()) ++count;
        }
        return count;
    }
};

TEST_F(PopoverFixture, FeatureSectionsAppearOnlyWhileSwitchedOn) {
    auto view = make();
    EXPECT_FALSE(view->wifiSection()->isVisible());
    EXPECT_FALSE(view->internetSection()->isVisible());
    // With both optional sections off two dividers remain; the internet section brings one of its
    // own and takes it away again, giving 2, 3, 2. The view follows the model within the setter
    // call, as no events are processed in between.
    EXPECT_EQ(visibleDividers(*view), 2);

    model.setPublicNetworkStatusState(PublicNetworkStatusState::checking());
    EXPECT_TRUE(view->internetSection()->isVisible());
    EXPECT_EQ(view->internetSection()->accessibleName(), "Checking public network status.");
    EXPECT_EQ(visibleDividers(*view), 3);
    model.setPublicNetworkStatusState(PublicNetworkStatusState::disabled());
    EXPECT_EQ(visibleDividers(*view), 2);
}

TEST_F(PopoverFixture, UnavailableThroughputShowsUnavailableTopProcessesAndGuidance) {
    auto view = make();
    model.publish(NetworkThroughputState::unavailable());
    EXPECT_EQ(view->topProcesses()->presentation().guidance, "Top Processes are currently unavailable.");
    EXPECT_EQ(view->heroStage()->presentation().guidance, "Throughput is currently unavailable.");
}

TEST_F(PopoverFixture, WiFiRecoveryButtonAndSignalBars) {
    auto view = make();
    model.setWiFiDetailsState(WiFiDetailsState::of(WiFiDetailsState::Kind::permissionNotRequested));
    ASSERT_TRUE(view->wifiRecoveryButton()->isVisible());
    EXPECT_EQ(view->wifiRecoveryButton()->text(), "Allow Location Access\u2026");
    view->wifiRecoveryButton()->click();
    EXPECT_EQ(recoveries, std::vector{WiFiDetailsRecoveryAction::requestAccess});

    model.setWiFiDetailsState(WiFiDetailsState::known({"Home", -70, WiFiBand::twoPointFourGHz}));
    EXPECT_FALSE(view->wifiRecoveryButton()->isVisible());
    auto* bars = view->wifiSignalBars();
    // -70 dBm counts as fair: bar 1 is solid and bar 2 is dimmed to 0.25. More contrast raises the
    // dimmed opacity to 0.45, and does so on the widget already showing.
    EXPECT_EQ(bars->level(), WiFiSignalLevel::fair);
    EXPECT_EQ(bars->barOpacity(1), 1);
    EXPECT_EQ(bars->barOpacity(2), 0.25);
    bars->setIncreasedContrast(true);
    EXPECT_EQ(bars->barOpacity(3), 0.45);
    // A missing strength hides the bars, although the name and band are still known.
    model.setWiFiDetailsState(WiFiDetailsState::known({"Home", std::nullopt, WiFiBand::twoPointFourGHz}));
    EXPECT_FALSE(bars->isVisible());
}

TEST_F(PopoverFixture, HistoryWindowMenuIsRevealedByTheRowAndOnlyAsksForTheChoice) {
    auto view = make();
    EXPECT_FALSE(view->historyWindowReveal().isRevealed());
    // While unrevealed the menu lets mouse events through, so an invisible control cannot be
    // opened by accident.
    EXPECT_TRUE(view->historyWindowMenu()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(view->peaksRow(), &enter);
    EXPECT_TRUE(view->historyWindowReveal().isRevealed());
    EXPECT_FALSE(view->historyWindowMenu()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Emitting activated runs the connected handlers without moving the combo box itself. Index 2
    // asks for fifteen minutes; the index stays 0 until setHistoryWindow publishes the choice, so
    // the model remains the single source of the selection.
    emit view->historyWindowMenu()->activated(2);
    EXPECT_EQ(chosen, std::vector{NetworkThroughputHistoryWindow::fifteenMinutes});
    EXPECT_EQ(view->historyWindowMenu()->currentIndex(), 0);  // until the view model publishes it
    model.setHistoryWindow(NetworkThroughputHistoryWindow::fifteenMinutes);
    EXPECT_EQ(view->historyWindowMenu()->currentIndex(), 2);
}

TEST_F(PopoverFixture, CopyPutsTheWholeAddressOnTheClipboard) {
    auto view = make();
    // All 39 characters must reach the clipboard and the button's accessible name, however much of
    // the address the row displays.
    const std::string longAddress = "2001:0db8:85a3:0000:0000:8a2e:0370:7334";
    model.publish(known(1, 1));
    model.setInterfaceDetails({{eth0(), {{LocalIPAddressFamily::ipv6, longAddress}}}}, {eth0()});
    const auto rows = view->findChildren<LocalIPAddressRow*>();
    ASSERT_EQ(rows.size(), 1);
    auto* row = rows.front();
    EXPECT_FALSE(row->copyReveal().isRevealed());
    // This row reveals its button on Enter, whereas the peaks row is sent HoverEnter.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->copyReveal().isRevealed());
    row->copyButton()->click();
    EXPECT_EQ(clipboard.copied, std::vector{longAddress});
    EXPECT_EQ(row->copyButton()->accessibleName().toStdString(), "Copy IPv6 address " + longAddress);
}

// The list is given the height its rows need; a scroll bar appears only when they do not fit.
TEST_F(PopoverFixture, ConnectionsThatFitShowNoScrollBar) {
    auto view = make();
    model.publish(known(1, 1));
    model.setInterfaceDetails({{eth0(), {{LocalIPAddressFamily::ipv4, "192.0.2.2"}, {LocalIPAddressFamily::ipv6, "fd00::2"}}}},
                              {eth0()});
    // Layout runs from posted events; the scroll bar's visibility is settled only once they are
    // handled.
    QApplication::processEvents();
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(PopoverFixture, EscapeDismisses) {
    auto view = make();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &escape);
    EXPECT_EQ(dismissed, 1);
}

// The timer events the main thread handles while its event loop runs for `span`: each one woke it.
int timerWakeUps(std::chrono::milliseconds span) {
    class Counter final : public QObject {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            // A filter on the application object sees events for all objects in the main thread,
            // so timers of every widget count. Returning false passes the event on, leaving
            // behaviour unchanged.
            if (event->type() == QEvent::Timer) ++count;
            return false;
        }
    } counter;
    QApplication::instance()->installEventFilter(&counter);
    QTest::qWait(static_cast<int>(span.count()));
    QApplication::instance()->removeEventFilter(&counter);
    return counter.count;
}

// The network module as the program builds it: the popover its item opens follows the desktop's
// reduce-motion setting, so while it is on the hero draws still pictures and no frame timer wakes
// the main thread.
TEST(NetworkModule, ThePopoverItsItemOpensFollowsReduceMotion) {
    pelorix::testing::PreferencesFixture fixture;
    pelorix::testing::RecordingProductTelemetry telemetry;
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    platform::InMemoryStatusBar bar{24};
    AmbrelController ambrel{bar, [] { return std::make_unique<pelorix::testing::NullContainer>(); }};
    platform::FakeSleepNotifier sleepNotifier;
    // Starts switched on, so the first check covers a popover opened with reduce motion already
    // set; the later changes cover one that is open.
    platform::Published<bool> reduceMotion{true};
    const MonitorModuleContext context{
        .identity = ModuleIdentity::network,
        .makeContextMenu = [] { return platform::Menu("", {}); },
        .ambrel = ambrel,
        .preferences = fixture.preferences(),
        .telemetry = telemetry,
        .statusBar = bar,
        .mainQueue = queue,
        .workers = workers,
        .sleepNotifier = sleepNotifier,
        .reduceMotion = reduceMotion,
    };
    auto module = makeNetworkModule(context);
    module->start();
    // The manual queue runs nothing by itself, so work posted by start has to be drained before
    // the item is looked up.
    queue.runUntilIdle();
    auto* item = bar.item("Quarvel.NetworkSpeedIndicator");
    ASSERT_NE(item, nullptr);
    item->setScreenFrame({1000, 0, 60, 24});
    item->click({platform::MouseButton::left, platform::noModifier, {3, 3}});
    QApplication::processEvents();
    NetworkPopoverView* popover = nullptr;
    // The module does not hand out its popover, so the test searches the top-level windows. A
    // hidden one is skipped: only a visible popover counts as opened.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = window->findChild<NetworkPopoverView*>(); found && found->isVisible()) popover = found;
    }
    ASSERT_NE(popover, nullptr) << "the item opened its popover";
    EXPECT_FALSE(popover->heroStage()->isAnimating()) << "reduce motion: no ripple";
    EXPECT_EQ(timerWakeUps(std::chrono::milliseconds(300)), 0) << "nothing wakes the main thread while it is open";

    // The popover has to follow the published value while open, without being reopened: the ripple
    // starts, then stops again and leaves no timer running.
    reduceMotion.set(false);
    EXPECT_TRUE(popover->heroStage()->isAnimating());
    EXPECT_GT(timerWakeUps(std::chrono::milliseconds(300)), 0) << "the ripple's frames";
    reduceMotion.set(true);
    EXPECT_FALSE(popover->heroStage()->isAnimating());
    EXPECT_EQ(timerWakeUps(std::chrono::milliseconds(300)), 0) << "switched on while open";
    module->stop();
    queue.runUntilIdle();
}

TEST(NetworkHeroStageView, DrawsBothRibbonsAndReportsItsLabel) {
    NetworkThroughputHistory history;
    // The uploads cycle through 0, 50000 and 100000 and the downloads through 0, 120000, 240000
    // and 360000, so both directions have changing, non-zero values to draw.
    for (int i = 0; i < 20; ++i) history.append(known(50'000.0 * (i % 3), 120'000.0 * (i % 4)));
    NetworkHeroStageView stage(NetworkHeroPresentation::make(known(40'000, 90'000), history));
    // Fixes the picture, so the rendering does not depend on which animation frame is reached.
    stage.setReduceMotion(true);
    stage.resize(296, 150);
    EXPECT_TRUE(stage.currentScene().upload);
    EXPECT_TRUE(stage.currentScene().download);
    EXPECT_TRUE(pelorix::testing::hasInk(pelorix::testing::renderedInk(stage)));
    EXPECT_EQ(stage.accessibleName().toStdString(), stage.presentation().accessibilityLabel);
}

TEST(NetworkModuleSettingsPageView, ControlsFollowThePlacementAndWriteThroughTheActions) {
    pelorix::testing::PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    pelorix::testing::RecordingProductTelemetry telemetry;
    NetworkModuleSettingsPageView page(preferences, telemetry, "https://echo.example.test/ip");
    EXPECT_EQ(pelorix::testing::settingsSectionTitles(page),
              (QStringList{"Menu Bar", "Recent Throughput History", "Wi-Fi Details", "Public Network Status"}));

    preferences.setPlacement(ModulePlacement::inAmbrel, ModuleIdentity::network);
    QApplication::processEvents();
    // Of the two pickers, inAmbrel turns off just the presentation one, while hidden also turns
    // off the window picker and both toggles. The placement row stays enabled, as it is the way
    // back from hidden.
    EXPECT_FALSE(page.presentationPicker()->isEnabled());
    EXPECT_TRUE(page.windowPicker()->isEnabled());
    preferences.setPlacement(ModulePlacement::hidden, ModuleIdentity::network);
    QApplication::processEvents();
    EXPECT_FALSE(page.windowPicker()->isEnabled());
    EXPECT_FALSE(page.wifiToggle()->isEnabled());
    EXPECT_FALSE(page.publicStatusToggle()->isEnabled());
    EXPECT_TRUE(page.placementRow()->isEnabled());

    preferences.setPlacement(ModulePlacement::standalone, ModuleIdentity::network);
    QApplication::processEvents();
    // The count is still zero after three placement changes as well: those were made on the
    // preferences, not through the page.
    emit page.windowPicker()->activated(0);  // already selected: no signal
    EXPECT_EQ(pelorix::testing::recordedSignalCount(telemetry), 0u);
    page.publicStatusToggle()->click();
    EXPECT_TRUE(preferences.publicNetworkStatusEnabled.value());
    EXPECT_TRUE(fixture.store->publicNetworkStatusEnabled());
    EXPECT_EQ(pelorix::testing::recordedSignalCount(telemetry), 1u);
}

// A screen reader's Toggle changes each box without a click; the page acts on it as on a click.
TEST(NetworkModuleSettingsPageView, EachToggleActsOnAScreenReadersToggle) {
    pelorix::testing::PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    pelorix::testing::RecordingProductTelemetry telemetry;
    NetworkModuleSettingsPageView page(preferences, telemetry, "https://echo.example.test/ip");
    struct Case {
        const char* name;
        QCheckBox* box;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"Wi-Fi details", page.wifiToggle(), [&] { return fixture.store->wifiDetailsEnabled(); }},
        {"public network status", page.publicStatusToggle(), [&] { return fixture.store->publicNetworkStatusEnabled(); }},
    };
    for (const auto& c : cases) {
        const bool before = c.box->isChecked();
        // Toggles away from the starting value and back, whatever it was: two boxes times two
        // toggles gives the four signals counted at the end.
        for (bool wanted : {!before, before}) {
            ASSERT_TRUE(pelorix::testing::toggleAsAScreenReaderDoes(*c.box)) << c.name;
            QApplication::processEvents();
            EXPECT_EQ(c.stored(), wanted) << c.name;
            EXPECT_EQ(c.box->isChecked(), wanted) << c.name;
        }
    }
    EXPECT_EQ(pelorix::testing::recordedSignalCount(telemetry), 4u);
}

// Finds a visible message box among the top-level windows, or returns null when no question is
// open; the consent test relies on the null to show that the answer closed it.
QMessageBox* openConsentQuestion() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) return box;
    }
    return nullptr;
}

void answerConsentQuestion(QMessageBox::StandardButton button) {
    auto* box = openConsentQuestion();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(button), Qt::LeftButton);
    QApplication::processEvents();
}

// The answer is the user's, not the run's: a new run starts from it, and asking again can
// take a refusal back.
TEST(ConsentLocationAuthority, KeepsTheAnswerInTheSettingsAcrossRuns) {
    pelorix::testing::PreferencesFixture fixture;
    int changes = 0;
    {
        ConsentLocationAuthority firstRun(*fixture.store);
        firstRun.setChangeHandler([&] { ++changes; });
        EXPECT_EQ(firstRun.status(), LocationAuthorizationStatus::notDetermined);
        // Returns while the question is still open, which is what lets the next line click its
        // button. A blocking dialog would hang here.
        firstRun.requestWhenInUse();
        answerConsentQuestion(QMessageBox::No);
        EXPECT_EQ(firstRun.status(), LocationAuthorizationStatus::denied);
        EXPECT_EQ(changes, 1);
    }
    // A refusal is stored as false, which differs from an absent key: absence reads as
    // notDetermined, false as denied.
    EXPECT_EQ(fixture.defaults->boolValue("wifiLocationConsent"), false);

    // The first authority is gone by now, so denied can only come from the store. ask() opens the
    // question even though an answer is stored.
    ConsentLocationAuthority secondRun(*fixture.store);
    EXPECT_EQ(secondRun.status(), LocationAuthorizationStatus::denied);
    secondRun.ask();
    answerConsentQuestion(QMessageBox::Yes);
    EXPECT_EQ(secondRun.status(), LocationAuthorizationStatus::authorizedWhenInUse);
    // A third, temporary authority reads the new answer, so the refusal was overwritten in the
    // store and not just changed in memory.
    EXPECT_EQ(ConsentLocationAuthority(*fixture.store).status(), LocationAuthorizationStatus::authorizedWhenInUse);
    EXPECT_EQ(openConsentQuestion(), nullptr);
}

}  // namespace
}  // namespace pelorix::views

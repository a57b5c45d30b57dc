/*
 * Drives the sensor widgets with clicks, keys, scrolling and resizing, and checks what they show,
 * paint and store. Tests that build a popover view publish a snapshot to the view model first,
 * then send model changes or input events and let them settle before checking. The settling
 * matters because layout and redraws are posted as events and not done at once. Paint checks draw
 * into an image and look for ink in a region, and two of the trend stage tests hand in their own
 * clock, so that time moves when the test says so.
 */
#include <gtest/gtest.h>

// Before Qt, which defines "signals" as a keyword.
#include "tests/Pelorix/fan-engine/FanEngineTestSupport.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

#include <QPainter>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <thread>

#include "Pelorix/fan-control/views/CustomCoolingSheetView.h"
#include "Pelorix/modules/views/PopoverWindow.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "Pelorix/sensors/SensorNumberText.h"
#include "Pelorix/sensors/views/SensorHistoryChartView.h"
#include "Pelorix/sensors/views/SensorsPopoverView.h"
#include "Pelorix/sensors/views/SensorsSettingsPageView.h"
#include "Pelorix/sensors/views/SensorsVisibilityTracker.h"
#include "Pelorix/sensors/views/TemperatureTrendStageView.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix {
namespace {

// Widgets need a QApplication. Registering the environment from a global happens before main, and
// GoogleTest then sets it up ahead of the first test and owns it, so this pointer must not be
// deleted.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Typing through the line edit's own key handling, as a user would.
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // The key code is 0 because the line edit takes the character from the event's text.
        // sendEvent delivers at once and to the given widget, so the field needs no keyboard
        // focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Handling one event can post another, such as a layout request or a redraw, so a single pass
// could leave work behind. The passes do not wait for timers that are not yet due.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Three temperatures and a fan, which make four catalog rows. CPU Die has a component and the
// other two sensors have none; 125 lies above the trend's scale, which ends at 120 degrees.
TemperatureSensorSnapshot machine() {
    TemperatureSensorSnapshot snapshot;
    snapshot.sensors = {{"hwmon:coretemp@platform/coretemp.0:temp1", "CPU Die", TemperatureSensorCategory::cpu, 61,
                         SensorComponent::cpu, std::nullopt},
                        {"hwmon:nct@platform/nct:temp1", "SYSTIN", TemperatureSensorCategory::system, 38, std::nullopt,
                         std::nullopt},
                        {"thermal:x86_pkg_temp", "x86_pkg_temp", TemperatureSensorCategory::cpu, 125, std::nullopt,
                         std::nullopt}};
    snapshot.fans = {{"smc:F0", "Fan 1", 1180, 600, 2400}};
    snapshot.capture = FanControlSampleCapture{1, 1000};
    return snapshot;
}

std::vector<QString> labelTexts(const QWidget& root) {
    std::vector<QString> texts;
    for (auto* label : root.findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if the root did, so the texts can be read
        // before the view itself is shown.
        if (label->isVisibleTo(&root)) texts.push_back(label->text());
    }
    return texts;
}

bool showsText(const QWidget& root, const QString& text) {
    const auto texts = labelTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

QPushButton* buttonNamed(const QWidget& root, const QString& accessibleNameStart) {
    for (auto* button : root.findChildren<QPushButton*>()) {
        // A prefix is enough because the accessible name can go on with the current figure, as for
        // the tile found by "CPU Temperature, ". The first match is returned, hidden or not, and
        // nullptr when there is none.
        if (button->accessibleName().startsWith(accessibleNameStart)) return button;
    }
    return nullptr;
}

TEST(SensorsPopover, UnsupportedOverviewSaysSo) {
    testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
    // Published before the view is built, so its first page already shows this state.
    model.publish(SensorsState::unsupported());
    views::SensorsPopoverView view(model, [] {});
    view.resize(320, 132);
    settle();
    EXPECT_EQ(view.headerTitle()->text(), "Sensors");
    EXPECT_FALSE(view.backButton()->isVisibleTo(&view));
    EXPECT_TRUE(showsText(*view.page(), "Sensors require hardware-monitoring chips or thermal zones."));
    EXPECT_EQ(buttonNamed(*view.page(), "All Sensors"), nullptr);
    ASSERT_NE(view.trendStage(), nullptr);
    EXPECT_EQ(view.trendStage()->titleText(), "Hottest Temperature · Unavailable");

    // The trend fills the 132-high popover; the text under it is reached by scrolling.
    view.show();
    // Positions can be compared only after the view is shown and laid out; the checks above need
    // no geometry.
    settle();
    QLabel* unsupported = nullptr;
    for (auto* label : view.page()->findChildren<QLabel*>()) {
        if (label->text() == "Sensors require hardware-monitoring chips or thermal zones.") unsupported = label;
    }
    ASSERT_NE(unsupported, nullptr);
    auto* viewport = view.pageArea()->viewport();
    const auto inViewport = [&] {
        // The label's rectangle is moved into viewport coordinates and must fit whole, so a line
        // cut by the edge counts as not shown.
        const QRect shown(unsupported->mapTo(viewport, QPoint(0, 0)), unsupported->size());
        return viewport->rect().contains(shown);
    };
    EXPECT_FALSE(inViewport()) << "below the trend at first";
    EXPECT_TRUE(view.pageArea()->verticalScrollBar()->isVisible());
    view.pageArea()->verticalScrollBar()->setValue(view.pageArea()->verticalScrollBar()->maximum());
    EXPECT_TRUE(inViewport()) << "scrolled to the end the whole line shows";
}

TEST(SensorsPopover, NavigatesSearchesAndGoesBack) {
    testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
    model.publish(SensorsState::known(machine()));
    bool dismissed = false;
    views::SensorsPopoverView view(model, [&] { dismissed = true; });
    view.resize(320, 500);
    view.show();
    settle();
    EXPECT_TRUE(showsText(*view.page(), "Temperature"));
    EXPECT_FALSE(showsText(*view.page(), "SYSTIN")) << "raw readings only in the catalog";

    auto* all = buttonNamed(*view.page(), "All Sensors");
    ASSERT_NE(all, nullptr);
    all->click();
    settle();
    EXPECT_EQ(model.selectedSensorDetailID(), "catalog");
    EXPECT_EQ(view.headerTitle()->text(), "All Sensors");
    EXPECT_TRUE(showsText(*view.page(), "4 sensors"));

    // x86_pkg_temp belongs to the CPU category and is still not counted, so the search looks at
    // the texts of a reading and not at its category.
    typeText(view.searchField(), "cpu");
    settle();
    EXPECT_TRUE(showsText(*view.page(), "1 sensors")) << "CPU Die by name";
    typeText(view.searchField(), "x");
    settle();
    EXPECT_TRUE(showsText(*view.page(), "No matching sensors"));

    model.setSensorSearch("");
    settle();
    auto* row = buttonNamed(*view.page(), "SYSTIN");
    ASSERT_NE(row, nullptr);
    row->click();
    settle();
    EXPECT_EQ(view.headerTitle()->text(), "Sensor Detail");
    EXPECT_TRUE(showsText(*view.page(), "hwmon:nct@platform/nct:temp1")) << "its own source is text";
    ASSERT_NE(view.page()->findChild<views::SensorHistoryChartView*>(), nullptr);

    // Three steps lead out again: Escape from the detail to the catalog, the back button from
    // there to the overview, and Escape on the overview to dismiss the popover.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    settle();
    EXPECT_EQ(model.selectedSensorDetailID(), "catalog");
    EXPECT_EQ(view.searchField()->text(), "");
    view.backButton()->click();
    settle();
    EXPECT_EQ(model.selectedSensorDetailID(), std::nullopt);
    QApplication::sendEvent(&view, &escape);
    EXPECT_TRUE(dismissed);
}

// A sample that only moves figures is drawn into the page already there: the control with the
// keyboard keeps it, the scrolled place stays, and Escape goes back instead of closing the popover.
TEST(SensorsPopover, ASampleRedrawsThePageInPlaceSoTheKeyboardStaysOnIt) {
    testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
    model.publish(SensorsState::known(machine()));
    bool dismissed = false;
    auto* view = new views::SensorsPopoverView(model, [&] { dismissed = true; });
    // Held at 300, lower than the overview's content, so that there is something to scroll; the
    // check on the bar's maximum makes sure of it.
    view->setFixedHeight(300);
    bool closed = false;
    views::PopoverWindow popover(view, {.dragAway = {}, .hidden = [&](views::PopoverWindow&) { closed = true; }});
    popover.show();
    settle();
    QWindow* window = popover.windowHandle();
    ASSERT_NE(window, nullptr);
    // Publishes a changed temperature under a new sequence number and a matching later time:
    // sequence 2 gives 6000. The first sample from machine() has sequence 1, so callers count on
    // from 2.
    auto warmerSample = [&model](std::int64_t sequence, double celsius) {
        auto warmer = machine();
        warmer.sensors[0].celsius = celsius;
        warmer.capture = FanControlSampleCapture{sequence, sequence * 3000};
        model.publish(SensorsState::known(warmer));
        settle();
    };

    // Scrolled down the overview, a sample leaves the place alone.
    auto* bar = view->pageArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    warmerSample(2, 63);
    EXPECT_EQ(bar->value(), scrolled);

    // The CPU tile opens its detail; Tab puts the keyboard on one of the page's controls.
    QPushButton* tile = buttonNamed(*view->page(), "CPU Temperature, ");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    ASSERT_EQ(model.selectedSensorDetailID(), "summary:temperature:cpu");
    // The popup has the keyboard: keys go to its focus widget.
    ASSERT_EQ(QApplication::activePopupWidget(), &popover);
    // Tab is pressed until the focus lies inside the page, since controls outside it, such as the
    // header's, may come first. The limit of 8 keeps a page without focusable controls from
    // looping for ever.
    for (int press = 0; press < 8 && !view->page()->isAncestorOf(popover.focusWidget()); ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
    }
    QWidget* focused = popover.focusWidget();
    ASSERT_TRUE(focused && view->page()->isAncestorOf(focused));
    const auto before = labelTexts(*view->page());

    warmerSample(3, 67);
    EXPECT_NE(labelTexts(*view->page()), before) << "the new figures are shown";
    EXPECT_EQ(popover.focusWidget(), focused) << "the same control keeps the keyboard";
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(model.selectedSensorDetailID(), std::nullopt) << "Escape went back to the overview";
    EXPECT_FALSE(closed);
    EXPECT_FALSE(dismissed);
    popover.hideQuietly();
}

TEST(SensorsPopover, PagesPushUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
        model.publish(SensorsState::known(machine()));
        views::SensorsPopoverView view(model, [] {});
        view.setInputs({std::nullopt, reduceMotion, std::nullopt});
        view.resize(320, 400);
        view.show();
        settle();
        model.showSensorDetail("catalog");
        settle();
        EXPECT_EQ(view.headerTitle()->text(), "All Sensors");
        // The pictures that slide are labels placed directly on the viewport. The direct-children
        // option keeps out the labels of the page, which lie deeper. settle() does not wait for
        // the slide to end, so a push is still under way when they are counted.
        const auto covers = view.pageArea()->viewport()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size();
        EXPECT_EQ(covers, reduceMotion ? 0 : 2) << "the old page slides out as the new one slides in";
    }
}

TEST(SensorsPopover, FollowsTheDesktopReduceMotionUnlessOverridden) {
    // An override wins over the desktop in both directions; an empty one leaves the decision to
    // the desktop.
    struct Case {
        const char* what;
        bool desktop;
        std::optional<bool> override;
        bool pushes;
    };
    const Case cases[] = {
        {"desktop asks for less motion", true, std::nullopt, false},
        {"an override allows motion", true, false, true},
        {"an override asks for less motion", false, true, false},
    };
    for (const auto& c : cases) {
        testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
        model.publish(SensorsState::known(machine()));
        views::SensorsPopoverView view(model, [] {});
        // Both settings are in place before the page changes, so the view has to choose between
        // them. In the second case they disagree, desktop true and override false, and the page
        // pushes.
        view.setReduceMotion(c.desktop);
        view.setInputs({std::nullopt, c.override, std::nullopt});
        view.resize(320, 400);
        view.show();
        settle();
        model.showSensorDetail("catalog");
        settle();
        const auto covers = view.pageArea()->viewport()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size();
        EXPECT_EQ(covers, c.pushes ? 2 : 0) << c.what;
    }
}

// The cooling-controls block: the failure's text with the retry button, enabled.
void expectCoolingControlsShowing(const QWidget& controls, const QString& failure, const char* what) {
    EXPECT_TRUE(showsText(controls, failure)) << what;
    const auto buttons = controls.findChildren<QPushButton*>();
    const auto retry = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* button) {
        return button->isVisibleTo(button->window()) && button->text() == "Retry Restoring System Control";
    });
    // A failed assertion here leaves this helper, not the calling test, and so guards the
    // dereference below.
    ASSERT_NE(retry, buttons.end()) << what;
    EXPECT_TRUE((*retry)->isEnabled()) << what;
}

TEST(SensorsPopover, OverviewAndFansPageShowTheStatusBlockOnlyWithAFailure) {
    // Each case brings about one state of fan control and names the texts it leads to. The target
    // text is expected in every case; the failure text decides whether a controls block is
    // expected as well.
    struct Case {
        const char* what;
        std::function<void(testing::EngineHarness&)> cause;
        QString target;
        QString failure;  // empty: no cooling-controls block
    };
    const Case cases[] = {
        {"no failure", [](testing::EngineHarness&) {}, "Target: System managed", ""},
        {"a switch-on attempt",
         [](testing::EngineHarness& h) {
             h.preferences->fanControlExplanationAccepted.set(true);
             h.run(h.model->setFanControlEnabled(true));
         },
         "Target: System managed", "Fan Control unavailable. Try again or remove the helper."},
        {"a lost connection", [](testing::EngineHarness& h) { h.helper->connectionLost(); }, "Target: Unconfirmed",
         "Fan Control lost its connection. System control is unconfirmed; try again."},
    };
    for (const auto& c : cases) {
        testing::EngineHarness engine;
        SensorsViewModel& model = *engine.model;
        model.publish(SensorsState::known(machine()));
        c.cause(engine);
        // The queue is drained before the view is built, so what the cause set off has finished
        // and the first page shows its outcome.
        engine.queue.runUntilIdle();
        views::SensorsPopoverView view(model, [] {});
        view.resize(320, 500);
        view.show();
        settle();
        EXPECT_TRUE(showsText(*view.page(), c.target)) << c.what << ": the overview's fan row";
        // All matches are collected, so a second block would be noticed; a search for one child
        // would stop at the first.
        const auto onOverview = view.page()->findChildren<QWidget*>("sensors.coolingControls");
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(onOverview.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(onOverview.size(), 1) << c.what << ": once, not again in the fans section";
            EXPECT_EQ(view.page()->layout()->indexOf(onOverview[0]), 1)
                << c.what << ": the overview's second item, under the trend and the tiles";
            expectCoolingControlsShowing(*onOverview[0], c.failure, c.what);
        }

        model.showSensorDetail("summary:fans");
        settle();
        EXPECT_TRUE(showsText(*view.page(), c.target)) << c.what;
        EXPECT_TRUE(showsText(*view.page(), "600–2400 RPM")) << c.what << ": the fan's range";
        auto* controls = view.page()->findChild<QWidget*>("sensors.coolingControls");
        if (c.failure.isEmpty()) {
            EXPECT_EQ(controls, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(controls, nullptr) << c.what;
        expectCoolingControlsShowing(*controls, c.failure, c.what);
    }
}

TEST(SensorsPopover, FansTileIconTurnsOnWithTheSamplesAndStopsOffTheOverview) {
    testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
    model.publish(SensorsState::known(machine()));
    views::SensorsPopoverView view(model, [] {});
    view.resize(320, 500);
    view.show();
    settle();
    auto* icon = view.fanIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(30, 30)) << "three quarters of the icon";
    const QImage drawn = testing::renderedInk(*icon);
    EXPECT_TRUE(testing::hasInk(drawn, QRect(10, 10, 10, 10))) << "the blades, scaled about the centre";
    EXPECT_TRUE(icon->isAnimating()) << "on screen, on the overview, with a turning fan";
    ASSERT_TRUE(icon->cadence().has_value());
    EXPECT_DOUBLE_EQ(icon->cadence()->target.fan->speedRPM.value_or(0), 1180);

    // A new sample lands from where the blades are; the page's redraw does not restart them.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Sequence and time move on together with the speed, so this counts as a new sample and not as
    // the old one again.
    auto faster = machine();
    faster.fans[0].speedRPM = 2000;
    faster.capture = FanControlSampleCapture{2, 4000};
    model.publish(SensorsState::known(faster));
    settle();
    ASSERT_EQ(view.fanIcon(), icon) << "kept across redraws of the overview";
    EXPECT_TRUE(icon->isAnimating());
    // The pause gave the blades time to turn, so a landing from their present angle starts above
    // 0; a restart would begin at 0.
    EXPECT_GT(icon->cadence()->startDegrees, 0) << "the turn continues";
    EXPECT_DOUBLE_EQ(icon->cadence()->target.fan->speedRPM.value_or(0), 2000);

    // The override stops the icon at once and puts the blades back to 0 degrees, without waiting
    // for another sample.
    view.setInputs({std::nullopt, true, std::nullopt});
    EXPECT_FALSE(icon->isAnimating()) << "reduced motion";
    EXPECT_EQ(icon->currentFrame().degrees, 0);

    // From here on icon must not be used: it belonged to the overview, which the catalog replaces.
    model.showSensorDetail("catalog");
    settle();
    EXPECT_EQ(view.fanIcon(), nullptr) << "the tile goes with the overview";
}

TEST(SensorsPopover, CatalogFilterRules) {
    const auto rows = SensorMeasurement::catalog(machine(), 0);
    auto ids = [](const std::vector<SensorMeasurement>& list) {
        std::vector<std::string> result;
        for (const auto& m : list) result.push_back(m.id);
        return result;
    };
    EXPECT_EQ(views::SensorsPopoverView::catalogRows(rows, "").size(), 4u) << "summaries never listed";
    // CORETEMP is not in the name CPU Die but occurs in the ID, in lower case, so IDs are searched
    // too and case is ignored.
    EXPECT_EQ(ids(views::SensorsPopoverView::catalogRows(rows, "CORETEMP")),
              (std::vector<std::string>{"hwmon:coretemp@platform/coretemp.0:temp1"}));
    // Without the leading blank this would find CPU Die. The blank is not trimmed, and no row has
    // one in front of cpu.
    EXPECT_TRUE(views::SensorsPopoverView::catalogRows(rows, " cpu").empty()) << "the search is used as typed";
    EXPECT_TRUE(views::SensorsPopoverView::catalogRows(rows, "Hottest").empty());
}

// What the animated pieces hear: true once the widget can really be seen, false when it stops,
// and only changes, never before it was first seen.
TEST(SensorsVisibilityTracker, ReportsOnlyChangesOfWhatCanReallyBeSeen) {
    QWidget window;
    window.resize(200, 120);
    auto* column = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    auto* holder = new QWidget;  // an ancestor between the watched widget and the scroll area
    auto* holderLayout = new QVBoxLayout(holder);
    auto* watched = new QLabel(QStringLiteral("trend"));
    watched->setFixedHeight(40);
    holderLayout->addWidget(watched);
    stack->addWidget(holder);
    // The filler makes the content far taller than the 120-high window, so that scrolling to the
    // end takes the 40-high label wholly out of view.
    auto* below = new QWidget;
    below->setFixedHeight(600);
    stack->addWidget(below);
    scroll->setWidget(content);
    std::vector<bool> reports;
    new views::SensorsVisibilityTracker(*watched, [&](bool visible) { reports.push_back(visible); });
    // Events run while the window is still hidden, and the tracker must not report an initial
    // false.
    settle();
    EXPECT_TRUE(reports.empty()) << "nothing before the widget was first seen";

    window.show();
    settle();
    EXPECT_EQ(reports, (std::vector<bool>{true}));

    // after lists all reports since the start, not just those of the step, so an extra or repeated
    // report fails the step in which it appears. The steps build on one another and cannot be
    // reordered.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<bool> after;
    };
    auto* bar = scroll->verticalScrollBar();
    const Step steps[] = {
        {"scrolled out of view", [&] { bar->setValue(bar->maximum()); }, {true, false}},
        {"scrolled back", [&] { bar->setValue(0); }, {true, false, true}},
        {"a burst of resizes that leaves it shown",
         [&] {
             // Ten sizes from 121 to 130, each leaving the label visible. The expected list does
             // not grow, since going from visible to visible is no change.
             for (int height = 121; height < 131; ++height) window.resize(200, height);
         },
         {true, false, true}},
        {"an ancestor hidden", [&] { holder->hide(); }, {true, false, true, false}},
        {"the ancestor shown again", [&] { holder->show(); }, {true, false, true, false, true}},
        {"the window minimised", [&] { window.showMinimized(); }, {true, false, true, false, true, false}},
        {"the window restored", [&] { window.showNormal(); }, {true, false, true, false, true, false, true}},
        {"the window closed", [&] { window.close(); }, {true, false, true, false, true, false, true, false}},
        {"opened again", [&] { window.show(); }, {true, false, true, false, true, false, true, false, true}},
    };
    for (const auto& step : steps) {
        step.act();
        settle();
        EXPECT_EQ(reports, step.after) << step.what;
    }
}

TEST(TemperatureTrendStage, PaintsRibbonMarkerAndLegend) {
    // The first point is partial with 1 of 2 sources and the second is above 120, which brings
    // Partial and Off scale into the legend. Without a measurement the title says Unavailable
    // although the peak is known.
    const TemperatureTrend trend{{{1000, 60, SensorCoverage{1, 2}}, {4000, 125, std::nullopt}}, std::nullopt, false};
    views::TemperatureTrendStageView stage(trend, true, false);
    stage.resize(300, stage.height());
    EXPECT_EQ(stage.legendTexts(), (QStringList{"Peak", "125.0 °C", "Partial", "Off scale", "3 minutes"}));
    EXPECT_EQ(stage.titleText(), "Hottest Temperature · Unavailable");
    EXPECT_TRUE(stage.accessibleName().endsWith("Triangles mark readings above the display range."));

    QImage canvas(200, 118, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own block because painting has to end before the image is read.
        QPainter painter(&canvas);
        stage.drawCanvas(painter, canvas.size(), std::nullopt);
    }
    // The canvas is 200 wide with 4 pixels of margin, so the newest reading is at x 196, inside
    // this 8-pixel corner. The floor is at 118 - 4 = 114, and the partial bar lies below it in the
    // last two rows.
    EXPECT_TRUE(testing::hasInk(canvas, QRect(192, 0, 8, 8))) << "the off-scale triangle at the top right";
    EXPECT_TRUE(testing::hasInk(canvas, QRect(0, 116, 200, 2))) << "the partial bar at the bottom";
    EXPECT_TRUE(testing::hasInk(canvas, QRect(0, 113, 200, 2))) << "the floor line";

    views::TemperatureTrendStageView empty(TemperatureTrend{}, true, true);
    QImage blank(200, 118, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    {
        QPainter painter(&blank);
        empty.drawCanvas(painter, blank.size(), std::nullopt);
    }
    EXPECT_FALSE(testing::hasInk(blank, QRect(0, 0, 200, 110))) << "only the floor line";
    EXPECT_EQ(empty.titleText(), "Unavailable");
    EXPECT_EQ(empty.legendTexts(), (QStringList{"Peak", "\u2014", "3 minutes"}));
}

TEST(TemperatureTrendStage, LandsOnlyWhileLive) {
    SensorMeasurement hottest;
    hottest.id = "summary:temperature:hottest";
    hottest.value = 40;
    hottest.capturedAt = 3000;
    TemperatureTrend first{{{3000, 40, std::nullopt}}, hottest, false};
    auto second = first;
    // The first point stays, so the second trend continues the first and has something to land
    // from. The measurement moves to 6000 with the new point, as one older than that point would
    // count as unavailable.
    second.points.push_back({6000, 45, std::nullopt});
    second.measurement->capturedAt = 6000;
    second.measurement->value = 45;
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(100));
    // The clock is handed in and stands still, so nothing depends on how long the test takes.
    views::TemperatureTrendStageView stage(first, true, false, nullptr, [&] { return now; });
    // The stage has to be told that it can be seen before the new trend arrives, as a change while
    // it is not live does not land.
    stage.setPresentationVisible(true);
    EXPECT_TRUE(stage.isLive());
    stage.setTrend(second);
    EXPECT_TRUE(stage.cadence().landing.previousStanding.has_value());
    stage.setInputs({std::nullopt, true, std::nullopt});
    EXPECT_FALSE(stage.isLive()) << "reduced motion";
    EXPECT_FALSE(stage.cadence().landing.previousStanding.has_value()) << "no animation across the switch";
}

// A landing frame paints the chart rows only; the legend below them stands still and a full
// paint still draws it.
TEST(TemperatureTrendStage, LandingFramesPaintOnlyTheChart) {
    // The point at 3000 is common to the trends this builds, which lets the second one land from
    // the first.
    auto trendAt = [](std::int64_t capturedAt, double celsius) {
        SensorMeasurement hottest;
        hottest.id = "summary:temperature:hottest";
        hottest.value = celsius;
        hottest.capturedAt = capturedAt;
        return TemperatureTrend{{{3000, 40, std::nullopt}, {capturedAt, celsius, std::nullopt}}, hottest, false};
    };
    views::TemperatureTrendStageView stage(trendAt(6000, 45), true, false);
    stage.resize(300, stage.height());
    stage.setPresentationVisible(true);
    stage.setTrend(trendAt(9000, 52));

    const int chart = views::TemperatureTrendStageView::chartHeight;
    const QRect below(0, chart, stage.width(), stage.height() - chart);
    QImage frame(stage.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // The region limits the paint to the chart rows, as a landing frame does. DrawChildren alone
    // leaves out the window background, which would otherwise count as ink.
    stage.render(&frame, QPoint(), QRegion(0, 0, stage.width(), chart), QWidget::DrawChildren);
    EXPECT_TRUE(testing::hasInk(frame, QRect(0, 0, stage.width(), chart))) << "the chart";
    EXPECT_FALSE(testing::hasInk(frame, below)) << "nothing below the chart";
    EXPECT_TRUE(testing::hasInk(testing::renderedInk(stage), below)) << "the legend in a full paint";
}

TEST(TemperatureTrendStage, LiveNumberRollsToTheNewReading) {
    using Lines = std::vector<RollingFigureLine>;
    // The trends before and after carry the same capture time, so the roll is set off by the
    // changed number alone.
    const auto trendAt = [](double celsius) {
        SensorMeasurement hottest;
        hottest.id = "summary:temperature:hottest";
        hottest.value = celsius;
        hottest.capturedAt = 3000;
        return TemperatureTrend{{{3000, celsius, std::nullopt}}, hottest, false};
    };
    struct Case {
        const char* what;
        double from;
        double to;
        bool visible;
        bool reduceMotion;
        double direction;  // offset sign of the leaving text: up is negative; 0 when nothing rolls
    };
    const Case cases[] = {
        {"rising", 40, 45, true, false, -1},
        {"falling", 45, 40, true, false, 1},
        {"reduced motion", 40, 45, true, true, 0},
        {"not on screen", 40, 45, false, false, 0},
    };
    for (const auto& c : cases) {
        auto now = std::chrono::system_clock::time_point(std::chrono::seconds(100));
        views::TemperatureTrendStageView stage(trendAt(c.from), true, false, nullptr, [&] { return now; });
        stage.setInputs({std::nullopt, c.reduceMotion, std::nullopt});
        stage.setPresentationVisible(c.visible);
        stage.setTrend(trendAt(c.to));
        const std::string before = fixedDecimalText(c.from, 1);
        const std::string after = fixedDecimalText(c.to, 1);
        // Half of the quarter second the roll takes, so the old and the new number are both there,
        // the old one first.
        now += std::chrono::milliseconds(125);
        const Lines lines = stage.currentNumberLines();
        if (c.direction == 0) {
            EXPECT_EQ(lines, (Lines{{after, 0, 1}})) << c.what;
        } else {
            ASSERT_EQ(lines.size(), 2u) << c.what;
            EXPECT_EQ(lines[0].text, before) << c.what;
            EXPECT_EQ(lines[1].text, after) << c.what;
            // Multiplied by the expected sign, a correct offset is positive either way: a rising
            // number moves the old text to, say, -3, and -3 * -1 = 3.
            EXPECT_GT(lines[0].offset * c.direction, 0) << c.what;
        }
        now += std::chrono::milliseconds(125);
        EXPECT_EQ(stage.currentNumberLines(), (Lines{{after, 0, 1}})) << c.what << ": settled after a quarter second";
    }
}

TEST(SensorHistoryChartViewTest, PlotsAndSaysWhenEmpty) {
    views::SensorHistoryChartView chart(SensorHistoryChart{{{0, 40, std::nullopt}, {90000, 50, std::nullopt}}, "W"});
    chart.resize(280, chart.height());
    const auto image = testing::renderedInk(chart);
    const QRectF plot = chart.plotRect();
    // The box is the last 6 pixels before the right edge and 10 down from the top. 50 W is the
    // maximum as well as the newest reading, so its mark belongs in this corner.
    EXPECT_TRUE(testing::hasInk(image, QRect(static_cast<int>(plot.right()) - 6, static_cast<int>(plot.top()),
                                             6, 10)))
        << "the newest, highest reading at the top right";
    EXPECT_EQ(chart.accessibleName(),
              "Last three minutes, 2 readable samples. Minimum 40.0 W. Maximum 50.0 W. 0 unavailable samples. 0 "
              "partial samples.");
}

TEST(SensorsSettingsPage, PickerItemsAndChoice) {
    testing::PreferencesFixture fixture;
    AppPreferences* preferences = &fixture.preferences();
    testing::RecordingProductTelemetry telemetry;
    testing::EngineHarness engine(false);
    SensorsViewModel& model = *engine.model;
    model.publish(SensorsState::known(machine()));
    auto actions = std::make_shared<FeatureSettingActions>(*preferences, nullptr, telemetry);
    views::SensorsSettingsPageView page(*preferences, model, ModuleLayoutActions(*preferences, telemetry), actions);
    page.show();
    settle();
    EXPECT_EQ(testing::settingsSectionTitles(page), (QStringList{"Menu Bar"}));
    QStringList items;
    QStringList headings;
    for (int i = 0; i < page.picker()->count(); ++i) {
        const QString text = page.picker()->itemText(i);
        if (text.isEmpty()) continue;  // the line above a category's section
        items << text;
        // Category headings are entries in the same list, told apart by not being enabled, so they
        // cannot be chosen.
        if (!(page.picker()->model()->index(i, 0).flags() & Qt::ItemIsEnabled)) headings << text;
    }
    EXPECT_EQ(items, (QStringList{"Hottest Temperature", "CPU Temperature", "GPU Temperature", "CPU", "CPU Die",
                                  "x86_pkg_temp", "System", "SYSTIN"}))
        << "names as they are, with no indent of spaces";
    EXPECT_EQ(headings, (QStringList{"CPU", "System"}));
    EXPECT_EQ(page.picker()->currentIndex(), 0);

    // Picked from the open list with the mouse; the closed box then shows the name alone.
    page.picker()->showPopup();
    // The open list has to be laid out before visualRect gives a usable place. That rectangle is
    // in viewport coordinates, so the click goes to the viewport and not to the list.
    settle();
    QAbstractItemView* list = page.picker()->view();
    const QModelIndex die = page.picker()->model()->index(page.picker()->findText("CPU Die"), 0);
    const QPoint onDie = list->visualRect(die).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onDie);
    settle();
    EXPECT_EQ(preferences->selectedTemperatureSensorID.value(), "hwmon:coretemp@platform/coretemp.0:temp1");
    EXPECT_EQ(page.picker()->currentText(), "CPU Die");

    // A choice made outside the picker, for a sensor that is not there: the picker follows the
    // preference and shows an entry for it instead of falling back to the default.
    preferences->selectedTemperatureSensorID.set(std::string("gone"));
    settle();
    EXPECT_EQ(page.picker()->currentText(), "Selected Sensor (Currently Unavailable)");

    preferences->setPlacement(ModulePlacement::hidden, ModuleIdentity::sensors);
    settle();
    EXPECT_FALSE(page.picker()->isEnabled());
}

// Escape and the window's close button leave the sheet alone while Custom is being applied; the
// end of the apply closes it, and once nothing applies Escape cancels the edit.
TEST(SensorsSettingsPage, TheCustomCoolingSheetStaysWhileCustomApplies) {
    testing::RecordingProductTelemetry telemetry;
    testing::EngineHarness engine;
    engine.makeReady();
    SensorsViewModel& model = *engine.model;
    AppPreferences& preferences = *engine.preferences;
    auto actions = std::make_shared<FeatureSettingActions>(preferences, nullptr, telemetry);
    views::SensorsSettingsPageView page(preferences, model, ModuleLayoutActions(preferences, telemetry), actions);
    page.show();
    engine.run(model.chooseCustomCooling(false));
    settle();
    // A QPointer turns null when the dialog is destroyed, so the checks below can tell whether the
    // sheet is still there without touching freed memory.
    QPointer<QDialog> sheet = page.customCoolingSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    auto* editor = sheet->findChild<views::CustomCoolingSheetView*>();
    ASSERT_NE(editor, nullptr);

    // The helper now keeps its answers back, which holds the apply halfway for as long as the test
    // needs.
    engine.helper->holdWaits = true;
    QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
    engine.queue.runUntilIdle();
    settle();
    ASSERT_TRUE(editor->presentation().isApplyingCustom);
    // Three ways out are tried: Escape on the dialog, Escape on a control inside it, and a close
    // as from the title bar.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::keyClick(editor->controlPicker(), Qt::Key_Escape);
    sheet->close();
    engine.queue.runUntilIdle();
    settle();
    ASSERT_TRUE(sheet) << "still there";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(page.customCoolingSheet(), sheet.data());
    EXPECT_TRUE(model.isEditingCustomCooling());

    // Answering one wait can lead to the next, so this repeats until none is held. The list is
    // copied and cleared before the answers go out: clearing it afterwards would drop waits added
    // meanwhile, and adding to it during the loop could upset the iteration.
    while (!engine.helper->heldHolds.empty()) {
        auto held = engine.helper->heldHolds;
        engine.helper->heldHolds.clear();
        for (auto& answer : held) answer->send();
        engine.queue.runUntilIdle();
    }
    settle();
    EXPECT_EQ(model.activeCoolingPreset(), CoolingPreset::custom);
    EXPECT_EQ(page.customCoolingSheet(), nullptr) << "closed by the end of the apply";

    engine.helper->holdWaits = false;
    engine.run(model.chooseCustomCooling(false));
    settle();
    sheet = page.customCoolingSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    engine.queue.runUntilIdle();
    settle();
    EXPECT_FALSE(model.isEditingCustomCooling()) << "Escape cancels the edit";
    EXPECT_EQ(page.customCoolingSheet(), nullptr);
}

}  // namespace
}  // namespace pelorix

/*
 * Drives the disk and battery popovers as widgets and checks sizes, texts, drawn pixels and
 * animation. States are published to a view model, or a presentation is set on the disk stage, and
 * the tests then read the widget's geometry, labels or rendered image. Animated views take a clock
 * function that returns a local variable, so moving that variable forward moves the animation
 * without waiting. Reduced motion is set before the change under test where rolling texts are
 * compared, and the result must then be the final picture at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>

#include "Pelorix/memory-disk-battery/views/BatteryPopoverView.h"
#include "Pelorix/memory-disk-battery/views/DiskHeroStageView.h"
#include "Pelorix/memory-disk-battery/views/DiskPopoverView.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using pelorix::testing::hasInk;
using pelorix::testing::renderedInk;

// Registration happens during static initialisation, before the tests are run, so the
// environment's set-up precedes the first widget. GoogleTest takes ownership of the object, so it
// must not be deleted here; the variable exists to make the call happen.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The name also gives the mount path, and the last field is true just for "root", which is what
// makes the row say "Startup Volume".
DiskVolumeSnapshot volume(const std::string& name, std::optional<DiskVolumeCapacity> capacity) {
    return {name, name, "/" + name, DiskVolumeKind::internal, capacity, name == "root"};
}

// The first volume is "root", the others "data1", "data2" and so on. Used and available add up to
// the total, 400 + 600 MB = 1 GB. The result is always a known state; only its activity may be
// something else.
DiskUsageState diskState(std::size_t volumes, DiskActivityState activity = DiskActivityState::known({2e6, 1e6})) {
    DiskUsageSample sample;
    for (std::size_t i = 0; i < volumes; ++i) {
        sample.volumes.push_back(volume(i == 0 ? "root" : "data" + std::to_string(i),
                                        DiskVolumeCapacity{1'000'000'000, 400'000'000, 600'000'000}));
    }
    sample.activity = activity;
    return DiskUsageState::known(sample);
}

TEST(DiskPopoverView, HeightFollowsTheVolumesAndEscapeCloses) {
    DiskUsageViewModel viewModel;
    int dismissed = 0;
    DiskPopoverView view(viewModel, [&] { ++dismissed; });
    view.show();
    EXPECT_EQ(view.size(), QSize(320, 415));
    EXPECT_TRUE(view.volumesGuidance()->isVisibleTo(&view));
    EXPECT_EQ(view.volumesGuidance()->text(), "Collecting mounted Volumes\u2026");
    EXPECT_GE(view.volumesGuidance()->minimumHeight(), 42);

    struct Case {
        std::size_t volumes;
        int height;
        int listHeight;
    };
    // A row adds 58 pixels until the list reaches its limit of 208: four rows would need 232. The
    // popover is the list plus 373, so 174 gives 547 and the limit gives 581. Nine volumes keep
    // that height and still have nine rows.
    for (const auto& c :
         {Case{1, 431, 58}, Case{2, 489, 116}, Case{3, 547, 174}, Case{4, 581, 208}, Case{9, 581, 208}}) {
        viewModel.publish(diskState(c.volumes));
        EXPECT_EQ(view.size(), QSize(320, c.height)) << c.volumes;
        EXPECT_EQ(view.volumesList()->height(), c.listHeight) << c.volumes;
        EXPECT_EQ(view.volumeRows().size(), c.volumes);
        // Pending layout work has to run before the geometry is read, or the list's position could
        // be out of date. The 12 pixels in the next check are the margin below the list.
        QApplication::processEvents();
        EXPECT_LE(view.volumesList()->geometry().bottom(), c.height - 12) << "the list fits in the popover";
    }
    EXPECT_TRUE(hasInk(renderedInk(view)));
    EXPECT_EQ(view.volumeRows().front()->accessibleName(),
              "root, Startup Volume, mounted at /root, 400 megabytes used, 600 megabytes available, 1 gigabyte total");
    EXPECT_EQ(view.volumeRows().front()->toolTip(), "/root");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key straight to the view and returns when it is handled, so neither
    // focus nor an event loop is needed before counting.
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(dismissed, 1);
}

TEST(DiskSpaceBar, FillsTheUsedShareOnly) {
    DiskSpaceBar bar;
    bar.resize(200, 5);
    bar.setUsedFraction(0.5);
    auto ink = renderedInk(bar);
    // On a bar 200 wide a share of 0.5 ends at x = 100, so 40 lies well inside the fill and 160
    // well outside. Row 2 is the middle of the five, away from the edges.
    const QColor filled = ink.pixelColor(40, 2);
    const QColor track = ink.pixelColor(160, 2);
    EXPECT_GT(filled.blue(), filled.red()) << "the used share is the disk's blue";
    EXPECT_NE(filled, track);
    bar.setUsedFraction(std::nullopt);
    EXPECT_EQ(renderedInk(bar).pixelColor(40, 2), track) << "no usable capacity: an empty track";
}

TEST(DiskHeroStageView, StillPictureUnderReduceMotionAndLandingOtherwise) {
    auto now = std::chrono::system_clock::time_point{} + std::chrono::seconds(10);
    // The stage calls the clock each time it needs the time, and the lambda refers to the local
    // variable, so changing that variable is enough to advance it.
    DiskHeroStageView stage(DiskHeroPresentation::make(DiskUsageState::collecting(), {}), nullptr, [&] { return now; });
    stage.resize(296, 150);
    EXPECT_EQ(stage.height(), 150);
    std::vector<DiskUsageSample> history{*diskState(1).sample(), *diskState(1).sample()};
    stage.setPresentation(DiskHeroPresentation::make(diskState(1), history));
    EXPECT_FALSE(stage.cadence().landing.previousStanding) << "a change of state shows at once";
    history.push_back(*diskState(1, DiskActivityState::known({4e6, 0})).sample());
    now += std::chrono::milliseconds(400);
    // Both the old and the new state are known this time, so there is a standing to set out from,
    // unlike the step from collecting above.
    stage.setPresentation(DiskHeroPresentation::make(diskState(1, DiskActivityState::known({4e6, 0})), history));
    ASSERT_TRUE(stage.cadence().landing.previousStanding);
    EXPECT_TRUE(stage.currentScene().read);
    stage.setReduceMotion(true);
    // Without motion the scene must equal one built with no previous standing. The size has to
    // match the resize above, since the scene is made for it.
    EXPECT_EQ(stage.currentScene(), DiskHeroScene::make(stage.presentation(), {296, 150}, std::nullopt));
    EXPECT_TRUE(hasInk(renderedInk(stage)));
}

using Lines = std::vector<RollingFigureLine>;

TEST(DiskHeroStageView, RateLabelsRollToTheirNewTexts) {
    // No activity stands for rates that are unavailable while the volumes stay known. The history
    // holds just the state's own sample.
    const auto presentationOf = [](std::optional<DiskActivitySample> activity) {
        const auto state = diskState(1, activity ? DiskActivityState::known(*activity) : DiskActivityState::unavailable());
        return DiskHeroPresentation::make(state, {*state.sample()});
    };
    struct Case {
        const char* what;
        std::optional<DiskActivitySample> before;
        std::optional<DiskActivitySample> after;
        bool reduceMotion;
        double readDirection;  // offset sign of the leaving text: up is negative; 0 when nothing rolls
        double writeDirection;
    };
    // Read and write roll independently: in the first case read rises from 2 to 5 MB/s and goes up
    // while write falls from 3 to 1 and goes down. An equal value stays still, and lost rates
    // change to their new text without rolling.
    const Case cases[] = {
        {"read rises, write falls", DiskActivitySample{2e6, 3e6}, DiskActivitySample{5e6, 1e6}, false, -1, 1},
        {"write unchanged", DiskActivitySample{2e6, 3e6}, DiskActivitySample{1e6, 3e6}, false, 1, 0},
        {"reduce motion", DiskActivitySample{2e6, 3e6}, DiskActivitySample{5e6, 1e6}, true, 0, 0},
        {"rates lost", DiskActivitySample{2e6, 3e6}, std::nullopt, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto now = std::chrono::system_clock::time_point{} + std::chrono::seconds(10);
        const auto before = presentationOf(c.before);
        const auto after = presentationOf(c.after);
        DiskHeroStageView stage(before, nullptr, [&] { return now; });
        stage.resize(296, 150);
        // Reduced motion is set before the new presentation, so it already applies when the texts
        // change.
        stage.setReduceMotion(c.reduceMotion);
        stage.setPresentation(after);
        // A point within the roll, where the old and the new text are both visible. Another 125 ms
        // later, at 250 ms, the roll must be over.
        now += std::chrono::milliseconds(125);
        const auto check = [&](const Lines& lines, const DiskHeroPresentation::Direction& from,
                               const DiskHeroPresentation::Direction& to, double direction, const char* half) {
            if (direction == 0) {
                EXPECT_EQ(lines, (Lines{{to.rateValueText, 0, 1}})) << c.what << ", " << half;
                return;
            }
            // A failed ASSERT leaves this lambda, not the test, but that is enough to keep the
            // indexing below off missing lines.
            ASSERT_EQ(lines.size(), 2u) << c.what << ", " << half;
            EXPECT_EQ(lines[0].text, from.rateValueText) << c.what << ", " << half;
            EXPECT_EQ(lines[1].text, to.rateValueText) << c.what << ", " << half;
            // The product is positive when both signs agree: a text leaving upwards has a negative
            // offset, and multiplied by -1 it passes.
            EXPECT_GT(lines[0].offset * direction, 0) << c.what << ", " << half;
        };
        check(stage.currentReadLines(), before.read, after.read, c.readDirection, "read");
        check(stage.currentWriteLines(), before.write, after.write, c.writeDirection, "write");
        now += std::chrono::milliseconds(125);
        EXPECT_EQ(stage.currentReadLines(), (Lines{{after.read.rateValueText, 0, 1}})) << c.what;
        EXPECT_EQ(stage.currentWriteLines(), (Lines{{after.write.rateValueText, 0, 1}})) << c.what;
    }
}

// A full charge of 100 lets the current value be read as a percentage. The 80 appears in the
// details as "1 hr 20 min" and the 312 as the second detail.
BatterySample batterySample(std::int32_t current, BatteryChargingState state) {
    return {current, 100, state, 80, 312, BatteryCondition::normal};
}

TEST(BatteryPopoverView, PortraitAndDetailsAtTheirSizes) {
    BatteryViewModel viewModel;
    int dismissed = 0;
    BatteryPopoverView view(viewModel, [&] { ++dismissed; });
    view.show();
    // 107 is the height without details. A known charge raises it to 192, and losing the battery
    // brings it back.
    EXPECT_EQ(view.size(), QSize(320, 107));
    EXPECT_FALSE(view.details()->isVisibleTo(&view));
    EXPECT_EQ(view.portrait()->accessibleName(), "Collecting battery information");
    EXPECT_EQ(view.portrait()->presentation().symbolName(), "ellipsis.circle");
    QApplication::processEvents();
    EXPECT_LE(view.portrait()->geometry().bottom(), 107 - 12) << "the guidance fits";

    viewModel.publish(BatteryState::known(batterySample(85, BatteryChargingState::charging)));
    EXPECT_EQ(view.size(), QSize(320, 192));
    EXPECT_TRUE(view.details()->isVisibleTo(&view));
    EXPECT_EQ(view.detailValue(0)->text(), "1 hr 20 min until full");
    EXPECT_EQ(view.detailValue(1)->text(), "312");
    EXPECT_EQ(view.detailValue(2)->text(), "Normal");
    QApplication::processEvents();
    EXPECT_LE(view.details()->geometry().bottom(), 192 - 12) << "the details fit";

    // The bar fills the charge: ink at 80 % of its width, none past 90 %.
    auto& portrait = *view.portrait();
    const QImage ink = renderedInk(portrait);
    const QRectF bar = portrait.chargeBarRect();
    // The charge is 85 percent, so the two sample points at 80 and 90 percent lie on either side
    // of its end.
    const QColor filled = ink.pixelColor(static_cast<int>(bar.width() * 0.8), static_cast<int>(bar.center().y()));
    const QColor empty = ink.pixelColor(static_cast<int>(bar.width() * 0.9), static_cast<int>(bar.center().y()));
    EXPECT_NE(filled, empty);
    portrait.setIncreasedContrast(true);
    // The comparison uses the point at 90 percent because it is still track, and alpha because the
    // change shows as a more opaque colour.
    EXPECT_GT(renderedInk(portrait)
                  .pixelColor(static_cast<int>(bar.width() * 0.9), static_cast<int>(bar.center().y()))
                  .alpha(),
              empty.alpha())
        << "increased contrast darkens the empty track";

    viewModel.publish(BatteryState::noHardware());
    EXPECT_EQ(view.size(), QSize(320, 107));
    EXPECT_EQ(view.portrait()->presentation().stateText, "No Battery");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(dismissed, 1);
}

TEST(BatteryPortrait, ChargeRollsAndTheBarEasesUnlessMotionIsReduced) {
    // Each round builds its own model, clock and view, so the second round does not start from the
    // first one's charge.
    for (bool reduceMotion : {false, true}) {
        BatteryViewModel viewModel;
        auto now = std::chrono::system_clock::time_point{} + std::chrono::seconds(10);
        BatteryPopoverView view(viewModel, [] {}, nullptr, [&] { return now; });
        view.setReduceMotion(reduceMotion);
        viewModel.publish(BatteryState::known(batterySample(40, BatteryChargingState::charging)));
        const auto& portrait = *view.portrait();
        // There is no earlier charge to roll from when the state leaves collecting, so one line
        // and the final fraction are expected with motion on as well.
        EXPECT_EQ(portrait.currentChargeLines().size(), 1u) << "the first charge shows at once";
        EXPECT_EQ(portrait.currentBarFraction(), 0.4);

        viewModel.publish(BatteryState::known(batterySample(85, BatteryChargingState::charging)));
        const std::string before = "40";
        const std::string after = portrait.presentation().chargeValueText;
        now += std::chrono::milliseconds(125);
        const auto lines = portrait.currentChargeLines();
        // A missing fraction becomes -1, which fails the checks below instead of reading an empty
        // optional.
        const double bar = portrait.currentBarFraction().value_or(-1);
        if (reduceMotion) {
            EXPECT_EQ(lines, (Lines{{after, 0, 1}})) << "the digits swap";
            EXPECT_EQ(bar, 0.85) << "the bar jumps";
        } else {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].text, before);
            EXPECT_EQ(lines[1].text, after);
            EXPECT_LT(lines[0].offset, 0) << "a rising charge rolls up";
            // Half of the way from 0.4 to 0.85 is 0.625. At 125 of 250 ms a linear movement would
            // stand exactly there, so being beyond it shows the easing.
            EXPECT_GT(bar, 0.4 + 0.45 / 2) << "eased out: past halfway at half the time";
            EXPECT_LT(bar, 0.85);
        }
        now += std::chrono::milliseconds(125);
        EXPECT_EQ(portrait.currentChargeLines(), (Lines{{after, 0, 1}}));
        EXPECT_EQ(portrait.currentBarFraction(), 0.85);

        // The clock is not moved after this publish, so the fill has to vanish without an
        // animation in both rounds.
        viewModel.publish(BatteryState::unavailable());
        EXPECT_EQ(portrait.currentBarFraction(), std::nullopt) << "no charge, no fill, at once";
    }
}

}  // namespace
}  // namespace pelorix::views

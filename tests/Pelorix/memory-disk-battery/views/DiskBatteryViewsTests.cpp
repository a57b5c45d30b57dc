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

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

DiskVolumeSnapshot volume(const std::string& name, std::optional<DiskVolumeCapacity> capacity) {
    return {name, name, "/" + name, DiskVolumeKind::internal, capacity, name == "root"};
}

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
    for (const auto& c :
         {Case{1, 431, 58}, Case{2, 489, 116}, Case{3, 547, 174}, Case{4, 581, 208}, Case{9, 581, 208}}) {
        viewModel.publish(diskState(c.volumes));
        EXPECT_EQ(view.size(), QSize(320, c.height)) << c.volumes;
        EXPECT_EQ(view.volumesList()->height(), c.listHeight) << c.volumes;
        EXPECT_EQ(view.volumeRows().size(), c.volumes);
        QApplication::processEvents();
        EXPECT_LE(view.volumesList()->geometry().bottom(), c.height - 12) << "the list fits in the popover";
    }
    EXPECT_TRUE(hasInk(renderedInk(view)));
    EXPECT_EQ(view.volumeRows().front()->accessibleName(),
              "root, Startup Volume, 400 megabytes used, 600 megabytes available, 1 gigabyte total");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(dismissed, 1);
}

TEST(DiskSpaceBar, FillsTheUsedShareOnly) {
    DiskSpaceBar bar;
    bar.resize(200, 5);
    bar.setUsedFraction(0.5);
    auto ink = renderedInk(bar);
    const QColor filled = ink.pixelColor(40, 2);
    const QColor track = ink.pixelColor(160, 2);
    EXPECT_GT(filled.blue(), filled.red()) << "the used share is the disk's blue";
    EXPECT_NE(filled, track);
    bar.setUsedFraction(std::nullopt);
    EXPECT_EQ(renderedInk(bar).pixelColor(40, 2), track) << "no usable capacity: an empty track";
}

TEST(DiskHeroStageView, StillPictureUnderReduceMotionAndLandingOtherwise) {
    auto now = std::chrono::system_clock::time_point{} + std::chrono::seconds(10);
    DiskHeroStageView stage(DiskHeroPresentation::make(DiskUsageState::collecting(), {}), nullptr, [&] { return now; });
    stage.resize(296, 150);
    EXPECT_EQ(stage.height(), 150);
    std::vector<DiskUsageSample> history{*diskState(1).sample(), *diskState(1).sample()};
    stage.setPresentation(DiskHeroPresentation::make(diskState(1), history));
    EXPECT_FALSE(stage.cadence().landing.previousStanding) << "a change of state shows at once";
    history.push_back(*diskState(1, DiskActivityState::known({4e6, 0})).sample());
    now += std::chrono::milliseconds(400);
    stage.setPresentation(DiskHeroPresentation::make(diskState(1, DiskActivityState::known({4e6, 0})), history));
    ASSERT_TRUE(stage.cadence().landing.previousStanding);
    EXPECT_TRUE(stage.currentScene().read);
    stage.setReduceMotion(true);
    EXPECT_EQ(stage.currentScene(), DiskHeroScene::make(stage.presentation(), {296, 150}, std::nullopt));
    EXPECT_TRUE(hasInk(renderedInk(stage)));
}

BatterySample batterySample(std::int32_t current, BatteryChargingState state) {
    return {current, 100, state, 80, 312, BatteryCondition::normal};
}

TEST(BatteryPopoverView, PortraitAndDetailsAtTheirSizes) {
    BatteryViewModel viewModel;
    int dismissed = 0;
    BatteryPopoverView view(viewModel, [&] { ++dismissed; });
    view.show();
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
    const QColor filled = ink.pixelColor(static_cast<int>(bar.width() * 0.8), static_cast<int>(bar.center().y()));
    const QColor empty = ink.pixelColor(static_cast<int>(bar.width() * 0.9), static_cast<int>(bar.center().y()));
    EXPECT_NE(filled, empty);
    portrait.setIncreasedContrast(true);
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

}  // namespace
}  // namespace pelorix::views

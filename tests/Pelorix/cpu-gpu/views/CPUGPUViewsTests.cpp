#include <gtest/gtest.h>

// Before any Qt header: Qt's keyword macros would rewrite the recording telemetry's member.
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix::testing {
inline std::size_t recordedSignalCount(const RecordingProductTelemetry& telemetry) { return telemetry.signals.size(); }
inline void clearRecordedSignals(RecordingProductTelemetry& telemetry) { telemetry.signals.clear(); }
}  // namespace pelorix::testing

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

#include "Pelorix/cpu-gpu/CPUHeroPresentation.h"
#include "Pelorix/cpu-gpu/GPUPresentation.h"
#include "Pelorix/cpu-gpu/BarGraphSettingsPage.h"
#include "Pelorix/cpu-gpu/views/MenuBarSettingsPageView.h"
#include "Pelorix/cpu-gpu/views/CPUCoresGridView.h"
#include "Pelorix/cpu-gpu/views/CPUPopoverView.h"
#include "Pelorix/cpu-gpu/views/GPUPopoverView.h"
#include "Pelorix/cpu-gpu/views/PeakRowView.h"
#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"
#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "Pelorix/modules/views/ReduceMotionFollowing.h"
#include "platform/Published.h"
#include "Pelorix/modules/views/TopProcessesSection.h"
#include "tests/support/LaidOut.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using pelorix::testing::hasInk;
using pelorix::testing::renderedInk;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

CPUUsageSample sample(double overall, std::size_t cores, CPUCoreClusterKind kind = CPUCoreClusterKind::unspecified) {
    CPUUsageSample s;
    s.overallBusyFraction = overall;
    for (std::size_t i = 0; i < cores; ++i) s.coreUsages.push_back({static_cast<std::int64_t>(i), kind, 0.5});
    s.loadAverages = {1.5, 1, 0.5};
    s.uptime = 7200;
    ProcessIdentity busy{4242, 1};
    s.topProcesses = TopProcessesState::known({{busy, "busyloop", {TopProcessMeasurement::CPU{0.98}}}});
    return s;
}

TEST(CPUPopoverView, RendersAtItsSizeAndFollowsPublishedStates) {
    CPUUsageViewModel viewModel;
    int dismissed = 0;
    CPUPopoverView view(viewModel, [&] { ++dismissed; });
    EXPECT_EQ(view.size(), QSize(320, 460)) << "collecting: no clusters";
    EXPECT_TRUE(view.coresGuidance()->isVisibleTo(&view));
    EXPECT_EQ(view.coresGuidance()->text(), "Collecting core usage\u2026");

    viewModel.publish(CPUUsageState::known(sample(0.37, 8)));
    EXPECT_EQ(view.size(), QSize(320, 470));
    EXPECT_FALSE(view.coresGuidance()->isVisibleTo(&view));
    EXPECT_EQ(view.coresGrid()->clusters().size(), 1u);
    EXPECT_EQ(view.coresGrid()->accessibleName(), "Cores, 8 cores, frequency unavailable");
    EXPECT_TRUE(view.coresGrid()->accessibleDescription().startsWith("Core 1, 50 percent; Core 2, 50 percent"));
    EXPECT_EQ(view.uptimeLabel()->text(), "2h 0m");
    EXPECT_EQ(view.heroStage()->content().valueText, "37");
    ASSERT_EQ(view.topProcesses()->presentation().rows.size(), 1u);
    EXPECT_EQ(view.topProcesses()->presentation().rows[0].name, "busyloop");
    EXPECT_TRUE(hasInk(renderedInk(view)));

    viewModel.publish(CPUUsageState::unavailable());
    EXPECT_EQ(view.coresGuidance()->text(), "Core usage is currently unavailable.");
    EXPECT_EQ(view.topProcesses()->presentation().guidance, "Top Processes are currently unavailable.");
    EXPECT_EQ(view.uptimeLabel()->text(), "\u2014");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(dismissed, 1);
}

TEST(GPUPopoverView, FixedSizeAndUnavailableTexts) {
    GPUUtilizationViewModel viewModel;
    int dismissed = 0;
    GPUPopoverView view(viewModel, [&] { ++dismissed; });
    viewModel.publish(GPUUtilizationState::unavailable());
    EXPECT_EQ(view.size(), QSize(320, 147));
    EXPECT_EQ(view.peakRow()->peakText(), "\u2014");
    EXPECT_EQ(view.heroStage()->content().guidance, "GPU utilization is currently unavailable.");
    EXPECT_FALSE(view.heroStage()->content().measured);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(dismissed, 1);
}

// The popovers as the program builds them: through the factory wrapped to follow the desktop's
// setting, shown, then fed new states.
TEST(PopoverReduceMotion, LeavesNoTimerRunningAndFollowsTheSettingBothWays) {
    platform::Published<bool> reduceMotion{true};
    CPUUsageViewModel cpuModel;
    GPUUtilizationViewModel gpuModel;
    auto cpuContent =
        followingReduceMotion<CPUUsageViewModel>(reduceMotion, &CPUUsageIndicator::makePopoverContent)(cpuModel, [] {});
    auto gpuContent = followingReduceMotion<GPUUtilizationViewModel>(
        reduceMotion, &GPUUtilizationIndicator::makePopoverContent)(gpuModel, [] {});
    auto* cpu = dynamic_cast<CPUPopoverView*>(ModuleWidgetContent::widgetOf(cpuContent.get()));
    auto* gpu = dynamic_cast<GPUPopoverView*>(ModuleWidgetContent::widgetOf(gpuContent.get()));
    ASSERT_TRUE(cpu && gpu);
    cpu->show();
    gpu->show();
    auto anyRunning = [&] {
        return cpu->heroStage()->isAnimating() || cpu->coresGrid()->isAnimating() || cpu->loadDials()->isAnimating() ||
               gpu->heroStage()->isAnimating();
    };
    auto publish = [&](double fraction) {
        auto state = sample(fraction, 8);
        state.loadAverages = {fraction * 4, fraction * 2, fraction};
        for (auto& core : state.coreUsages) core.busyFraction = fraction;
        cpuModel.publish(CPUUsageState::known(state));
        GPUUtilizationSample graphics;
        graphics.utilizationFraction = fraction;
        graphics.hardwareIdentifier = "card0";
        gpuModel.publish(GPUUtilizationState::known(graphics));
    };
    publish(0.2);
    publish(0.9);
    EXPECT_FALSE(anyRunning());

    reduceMotion.set(false);
    publish(0.4);
    EXPECT_TRUE(cpu->heroStage()->isAnimating());
    EXPECT_TRUE(gpu->heroStage()->isAnimating());
    reduceMotion.set(true);
    EXPECT_FALSE(anyRunning());

    // The popover goes; the setting may change later without reaching it.
    cpuContent.reset();
    gpuContent.reset();
    reduceMotion.set(false);
    EXPECT_EQ(reduceMotion.subscriberCount(), 0u);
}

TEST(UsageHeroStageView, AnimatesOnlyWhileShownWithoutReduceMotion) {
    using namespace std::chrono;
    auto now = system_clock::time_point{} + hours(1);
    std::vector<CPUUsageSample> history{sample(0.2, 1), sample(0.6, 1)};
    UsageHeroStageView stage(CPUHeroPresentation::make(CPUUsageState::known(sample(0.2, 1)), history).content(),
                             nullptr, [&] { return now; });
    stage.resize(296, 104);
    EXPECT_FALSE(stage.isAnimating());
    stage.show();
    EXPECT_TRUE(stage.isAnimating());
    stage.setReduceMotion(true);
    EXPECT_FALSE(stage.isAnimating());
    EXPECT_DOUBLE_EQ(stage.currentScene().ribbon->leadingEdge.x, stage.currentScene().leadingEdgeX)
        << "reduce motion: nothing slides";
    stage.setReduceMotion(false);
    stage.hide();
    EXPECT_FALSE(stage.isAnimating());

    now += seconds(2);
    stage.setContent(CPUHeroPresentation::make(CPUUsageState::known(sample(0.6, 1)), history).content());
    EXPECT_EQ(stage.cadence().landing.landedAt, now);
    EXPECT_DOUBLE_EQ(stage.cadence().landing.previousStanding->fraction, 0.2);
    EXPECT_EQ(stage.accessibleName().toStdString(), stage.content().accessibilityLabel);
    EXPECT_TRUE(hasInk(renderedInk(stage)));
}

TEST(UsageHeroStageView, NowLineOnlyWhileMeasured) {
    auto drawsNowLine = [](const CPUUsageState& state) {
        UsageHeroStageView stage(CPUHeroPresentation::make(state, {}).content());
        stage.setReduceMotion(true);
        stage.resize(296, 104);
        const QImage image = renderedInk(stage);
        // Below the header and the guidance, on the leading edge: only the now-line paints there.
        const int x = 296 - 13;
        return qAlpha(image.pixel(x, 85)) > 0 || qAlpha(image.pixel(x - 1, 85)) > 0;
    };
    CPUUsageSample measured;
    measured.overallBusyFraction = 0;
    measured.coreUsages = {{0, CPUCoreClusterKind::unspecified, 0}};
    EXPECT_TRUE(drawsNowLine(CPUUsageState::known(measured)));
    EXPECT_FALSE(drawsNowLine(CPUUsageState::unavailable()));
    EXPECT_FALSE(drawsNowLine(CPUUsageState::collecting()));
}

TEST(UsageHeroStageView, HeaderDrawsItsSymbol) {
    // Only the symbol is left to draw: no figures, no guidance, no history.
    auto symbolOnly = [](UsageHeroContent content) {
        content.valueText.clear();
        content.unitText.clear();
        content.guidance.reset();
        content.historySlots.clear();
        content.measured = false;
        return content;
    };
    auto inksSymbolBox = [](const UsageHeroContent& content) {
        UsageHeroStageView stage(content);
        stage.setReduceMotion(true);
        stage.resize(296, 104);
        const QImage image = renderedInk(stage);
        // The symbol sits at the leading inset, ending on the figures' baseline.
        QFont valueFont = stage.font();
        valueFont.setPixelSize(28);
        valueFont.setWeight(QFont::DemiBold);
        const int baseline = static_cast<int>(UsageHeroMetrics::headerTopInset + QFontMetricsF(valueFont).ascent());
        const int left = static_cast<int>(UsageHeroMetrics::headerLeadingInset);
        int inked = 0;
        for (int y = baseline - 14; y < baseline; ++y) {
            for (int x = left; x < left + 14; ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        return inked;
    };
    struct Case {
        const char* what;
        UsageHeroContent content;
    };
    const Case cases[] = {
        {"cpu", symbolOnly(CPUHeroPresentation::make(CPUUsageState::unavailable(), {}).content())},
        {"gpu", symbolOnly(GPUHeroPresentation::make(GPUUtilizationState::unavailable(), {}).content())},
    };
    for (const auto& c : cases) {
        EXPECT_GT(inksSymbolBox(c.content), 14 * 14 / 8) << c.what;
        auto unknown = c.content;
        unknown.symbolName = "no.such.symbol";
        EXPECT_EQ(inksSymbolBox(unknown), 0) << c.what << ": the box is empty without a symbol";
    }
}

TEST(CPUCoresGridView, CellsTwelveToARow) {
    CPUCoresGridView grid;
    CPUCoreClusterPresentation cluster;
    cluster.cores.resize(13);
    grid.setClusters({cluster, cluster});
    EXPECT_EQ(grid.cellRect(0, 11).y(), grid.cellRect(0, 0).y());
    EXPECT_EQ(grid.cellRect(0, 12).y(), grid.cellRect(0, 0).y() + 24);
    EXPECT_EQ(grid.cellRect(0, 12).x(), 0);
    EXPECT_EQ(grid.cellRect(1, 0).y(), 20 + 64 - 20 + 8 + 20) << "second cluster below the first, 8 apart";
}

struct SettingsFixture : pelorix::testing::PreferencesFixture {
    pelorix::testing::RecordingProductTelemetry telemetry;

    std::unique_ptr<MenuBarSettingsPageView> page(BarGraphSettingsPage content) {
        return std::make_unique<MenuBarSettingsPageView>(std::move(content), preferences(),
                                                          ModuleLayoutActions(preferences(), telemetry));
    }
};

TEST(BarGraphSettingsPageView, PickerEnabledOnlyForItsOwnItem) {
    SettingsFixture fixture;
    auto& preferences = fixture.preferences();
    const auto page = fixture.page(BarGraphSettingsPage::cpu());
    ASSERT_EQ(page->presentationPicker()->count(), 3);
    EXPECT_EQ(page->presentationPicker()->itemText(0), "Bar");
    EXPECT_EQ(page->presentationPicker()->itemText(1), "Graph");
    EXPECT_EQ(page->presentationPicker()->itemText(2), "Bar and Graph");
    ASSERT_NE(page->placementRow(), nullptr);
    EXPECT_EQ(page->placementRow()->accessibleName(), "Show CPU Usage");
    preferences.cpuMenuBarPresentation.set(CPUMenuBarPresentation::barAndGraph);
    QCoreApplication::processEvents();

    struct Case {
        ModulePlacement placement;
        bool enabled;
    };
    for (const auto& c : {Case{ModulePlacement::standalone, true}, Case{ModulePlacement::inAmbrel, false},
                          Case{ModulePlacement::hidden, false}}) {
        auto placements = preferences.modulePlacements.value();
        placements[ModuleIdentity::cpu] = c.placement;
        placements[ModuleIdentity::gpu] = ModulePlacement::standalone;
        preferences.modulePlacements.set(placements);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->presentationPicker()->isEnabled(), c.enabled);
        EXPECT_TRUE(page->placementRow()->picker()->isEnabled()) << "the row can always bring the module back";
        EXPECT_EQ(page->presentationPicker()->currentIndex(), 2) << "a disabled picker keeps showing the stored choice";
    }
}

TEST(BarGraphSettingsPageView, PickingWritesThePreferenceAndSignalsOnlyChanges) {
    SettingsFixture fixture;
    auto& preferences = fixture.preferences();
    const auto page = fixture.page(BarGraphSettingsPage::gpu());
    EXPECT_EQ(page->placementRow()->accessibleName(), "Show GPU Utilization");
    pelorix::testing::clearRecordedSignals(fixture.telemetry);
    page->presentationPicker()->activated(1);
    EXPECT_EQ(preferences.gpuMenuBarPresentation.value(), GPUMenuBarPresentation::graph);
    EXPECT_EQ(fixture.store->gpuMenuBarPresentation(), GPUMenuBarPresentation::graph);
    EXPECT_EQ(pelorix::testing::recordedSignalCount(fixture.telemetry), 1u);
    page->presentationPicker()->activated(1);
    EXPECT_EQ(pelorix::testing::recordedSignalCount(fixture.telemetry), 1u) << "the same pick again records nothing";
    EXPECT_EQ(page->presentationPicker()->currentIndex(), 1);
}

TEST(BarGraphSettingsPageView, PlacementRowMovesTheModuleAndThePickerFollows) {
    SettingsFixture fixture;
    auto& preferences = fixture.preferences();
    auto placements = preferences.modulePlacements.value();
    placements[ModuleIdentity::cpu] = ModulePlacement::standalone;
    placements[ModuleIdentity::gpu] = ModulePlacement::standalone;
    preferences.modulePlacements.set(placements);
    const auto page = fixture.page(BarGraphSettingsPage::gpu());
    auto* row = page->placementRow()->picker();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(page->presentationPicker()->isEnabled());

    struct Case {
        ModulePlacement placement;
        bool pickerEnabled;
    };
    for (const auto& c : {Case{ModulePlacement::inAmbrel, false}, Case{ModulePlacement::hidden, false},
                          Case{ModulePlacement::standalone, true}}) {
        const int index = row->findData(static_cast<int>(c.placement));
        ASSERT_GE(index, 0);
        row->setCurrentIndex(index);
        row->activated(index);  // as the user's pick sends it
        QCoreApplication::processEvents();
        EXPECT_EQ(preferences.placement(ModuleIdentity::gpu), c.placement);
        EXPECT_EQ(page->presentationPicker()->isEnabled(), c.pickerEnabled);
    }
}


// The column must fit the popover's height rule whatever family the text is set in and at a
// larger text size (this test runs once per test font family and text scale): squeezed, its rows
// would slide over one another.
TEST(CPUPopoverView, ColumnFitsThePopoverInEveryState) {
    if (const auto& missing = QtTestApplication::missingFont()) GTEST_SKIP() << *missing;
    struct Case {
        const char* name;
        CPUUsageState state;
        int height;
    };
    const std::vector<Case> cases{{"collecting", CPUUsageState::collecting(), 460},
                                  {"unavailable", CPUUsageState::unavailable(), 460},
                                  {"one row", CPUUsageState::known(sample(0.37, 8)), 470},
                                  {"two rows", CPUUsageState::known(sample(0.37, 13)), 494},
                                  {"scrolling grid", CPUUsageState::known(sample(0.37, 96)), 610}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPUUsageViewModel viewModel;
        CPUPopoverView view(viewModel, [] {});
        viewModel.publish(c.state);
        view.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(view.height(), c.height);
        EXPECT_LE(view.layout()->minimumSize().height(), view.height());
        EXPECT_GE(view.peakRow()->y(), view.heroStage()->geometry().bottom() + 1 + 6) << "the peak row sits under the stage";
        EXPECT_EQ(view.heroStage()->height(), 104);
        EXPECT_EQ(pelorix::testing::layoutFaults(view), std::vector<std::string>{});
    }
}

TEST(GPUPopoverView, ColumnFitsThePopover) {
    if (const auto& missing = QtTestApplication::missingFont()) GTEST_SKIP() << *missing;
    GPUUtilizationViewModel viewModel;
    GPUPopoverView view(viewModel, [] {});
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.size(), QSize(320, 147));
    EXPECT_LE(view.layout()->minimumSize().height(), view.height());
    EXPECT_GE(view.peakRow()->y(), view.heroStage()->geometry().bottom() + 1 + 6);
    EXPECT_EQ(pelorix::testing::layoutFaults(view), std::vector<std::string>{});
}

TEST(PeakRowView, IsOneSilentElement) {
    PeakRowView row(QStringLiteral("60 seconds"));
    row.resize(296, row.sizeHint().height());
    row.setPeakText(QStringLiteral("82%"));
    EXPECT_TRUE(row.findChildren<QWidget*>().isEmpty()) << "no labels for a screen reader to find";
    EXPECT_TRUE(row.accessibleName().isEmpty());
    EXPECT_TRUE(hasInk(renderedInk(row)));
}

}  // namespace
}  // namespace pelorix::views

/*
 * Drives the memory popover, its hero stage and breakdown bar, and the memory, disk and battery
 * settings pages as real widgets, and checks them by accessors, accessible names and rendered
 * pixels. The popover changes state when a sample is published to its view model, while the stage
 * and the bar are handed content built from the same kind of sample. The settings tests write a
 * preference or emit the picker's signal, then run queued events before reading how the page has
 * followed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

// Before any Qt header: Qt's keyword macros would rewrite the recording telemetry's member.
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix::testing {
// Reads the member while its name is still an ordinary identifier. The tests further down call
// this instead, because Qt's headers define the word signals as a macro.
inline std::size_t recordedSignalCount(const RecordingProductTelemetry& telemetry) {
    return telemetry.signals.size();
}
}  // namespace pelorix::testing

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>

#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"
#include "Pelorix/memory-disk-battery/views/MemoryBreakdownBar.h"
#include "Pelorix/memory-disk-battery/views/MemoryPopoverView.h"
#include "Pelorix/modules/views/HeroFigureFonts.h"
#include "Pelorix/memory-disk-battery/MonitorSettingsPage.h"
#include "Pelorix/cpu-gpu/views/MenuBarSettingsPageView.h"
#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/modules/views/TopProcessesSection.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using pelorix::testing::hasInk;
using pelorix::testing::renderedInk;

// Registered during static initialisation, so gtest sets it up before the first test builds a
// widget. gtest takes ownership of the pointer, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The ULL on the first factor makes the whole product 64-bit: 16 * GiB is 17,179,869,184, more
// than 32 bits can hold.
constexpr std::uint64_t GiB = 1024ULL * 1024 * 1024;

// In use are 6 + 1 + 0.5 = 7.5 GiB of 16, which is 46.875 percent and gives the 47% in the
// caption. Cached files do not count as in use. Swap is a known zero, which reads as not in use
// rather than as still collecting.
MemoryUsageSample memorySample(std::uint64_t cached = 3 * GiB) {
    MemoryUsageSample s;
    s.installedMemoryBytes = 16 * GiB;
    s.breakdown = {6 * GiB, GiB, GiB / 2, cached};
    s.swap = MemorySwapUsage{0, 0};
    return s;
}

// No event loop runs between a publish and the checks after it, so the view has to be up to date
// when publish returns.
TEST(MemoryPopoverView, RendersAtItsSizeAndFollowsTheStates) {
    MemoryUsageViewModel viewModel;
    int dismissed = 0;
    MemoryPopoverView view(viewModel, [&] { ++dismissed; });
    view.show();
    EXPECT_EQ(view.size(), QSize(320, 504));
    // isVisibleTo asks whether the widget would show along with the popover, so the answer does
    // not depend on the platform having mapped the window.
    EXPECT_TRUE(view.breakdownGuidance()->isVisibleTo(&view));
    EXPECT_EQ(view.breakdownGuidance()->text(), "Collecting the memory breakdown\u2026");
    EXPECT_GE(view.breakdownGuidance()->minimumHeight(), 77);
    EXPECT_FALSE(view.breakdownBar()->isVisibleTo(&view));
    EXPECT_EQ(view.pressureRow()->accessibleName(), "Collecting memory pressure");
    EXPECT_EQ(view.swapRow()->accessibleName(), "Collecting swap usage");

    viewModel.publish(MemoryUsageState::known(memorySample()));
    EXPECT_EQ(view.size(), QSize(320, 504));
    EXPECT_FALSE(view.breakdownGuidance()->isVisibleTo(&view));
    EXPECT_TRUE(view.breakdownBar()->isVisibleTo(&view));
    EXPECT_EQ(view.swapRow()->accessibleName(), "Swap not in use");
    EXPECT_EQ(view.pressureRow()->accessibleName(), "Memory pressure unavailable");
    EXPECT_EQ(view.heroStage()->content().captionText, "of 16.00 GB \u00b7 47%");
    EXPECT_TRUE(hasInk(renderedInk(view)));
    // Everything fits: the last row ends inside the popover's padding.
    EXPECT_LE(view.swapRow()->geometry().bottom(), 504 - 12);

    // An invalid sample still shows its top processes while the rest reads unavailable.
    auto invalid = memorySample();
    // With no installed memory there is no total to take shares of. The breakdown then reads
    // unavailable and does not fall back to the collecting text of the start.
    invalid.installedMemoryBytes = 0;
    invalid.topProcesses = TopProcessesState::known({{{7, 1}, "hog", {TopProcessMeasurement::Memory{GiB}}}});
    viewModel.setPopoverPresented(true);
    viewModel.publish(MemoryUsageState::known(invalid));
    EXPECT_EQ(view.breakdownGuidance()->text(), "The memory breakdown is currently unavailable.");

    // sendEvent delivers the key straight to the view, past focus and the event queue, so the
    // count can be checked on the next line.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(dismissed, 1);
    viewModel.setPopoverPresented(false);
}

// While the figure rolls down to a new, lower reading, nothing of the leaving figure (not even
// its halo) is drawn over the capacity caption under it.
TEST(MemoryHeroStage, TheRollingFigureStaysOffTheCaptionUnderIt) {
    using namespace std::chrono;
    // The stage reads the time from this variable through the lambda it is given, so the test
    // moves the roll on by hand and never sleeps.
    auto now = system_clock::time_point{} + hours(1);
    // In use is the argument plus 1.5 GiB: 12 GiB gives 13.5 of 16 and 2 GiB gives 3.5, so going
    // from the first to the second rolls downwards.
    const auto content = [](std::uint64_t appMemory) {
        auto sample = memorySample();
        sample.breakdown = {appMemory, GiB, GiB / 2, 3 * GiB};
        return MemoryHeroPresentation::make(MemoryUsageState::known(sample), {}).content();
    };
    UsageHeroStageView rolling(content(12 * GiB), nullptr, [&] { return now; });
    rolling.resize(296, 104);
    rolling.show();
    now += seconds(2);
    rolling.setContent(content(2 * GiB));
    now += milliseconds(125);
    const auto lines = rolling.currentFigureLines();
    ASSERT_EQ(lines.size(), 2u) << "half-way through the roll";
    EXPECT_GT(lines[0].offset, 0) << "the leaving figure goes down, towards the caption";

    // Built with the new content from the start, this stage has no earlier figure to roll from and
    // serves as the reference image.
    UsageHeroStageView settled(content(2 * GiB), nullptr, [&] { return now; });
    settled.resize(296, 104);
    // Both captions must read the same, or the pixel comparison below would fail over the text and
    // say nothing about the figure.
    ASSERT_EQ(settled.content().captionText, rolling.content().captionText);
    HeroFigureFonts fonts(28, 11);
    const auto& metrics = fonts.of(rolling.font());
    // The caption begins below the figure's ascent and descent. Its top is rounded up further
    // down, which leaves out a pixel row that both lines might share.
    const double captionTop = UsageHeroMetrics::headerTopInset + metrics.valueAscent + metrics.valueDescent + 1;
    const QRect caption(0, int(std::ceil(captionTop)), 296, int(QFontMetricsF(metrics.caption).height()));
    EXPECT_EQ(renderedInk(rolling).copy(caption), renderedInk(settled).copy(caption))
        << "the caption's rows look as they do with no roll";
}

// At a width of 160 each GiB takes 10, so 6, 1 and 0.5 GiB are 60, 10 and 5 wide and start at 0,
// 60 and 70. They end at 75, and the gap of 3 puts the cached files at 78.
TEST(MemoryBreakdownBar, SegmentsSitSideBySideAndCachedFilesFollowAfterAGap) {
    auto rows = MemoryBreakdownPresentation::make(MemoryUsageState::known(memorySample())).rows;
    const auto segments = MemoryBreakdownBar::segments(rows, 160);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_DOUBLE_EQ(segments[0].width, 60);
    EXPECT_DOUBLE_EQ(segments[1].x, 60);
    EXPECT_DOUBLE_EQ(segments[2].x, 70);
    EXPECT_DOUBLE_EQ(segments[3].x, 75 + 3);
    EXPECT_DOUBLE_EQ(segments[3].width, 30);

    // Cached files that do not fit are cut by the capsule: the bar draws nothing past its end.
    rows = MemoryBreakdownPresentation::make(MemoryUsageState::known(memorySample(16 * GiB))).rows;
    // 16 GiB of cached files is 160 wide and starts at 78, so it would run to 238 in a bar of 160.
    // The probed pixels lie near the right end at mid-height, clear of the rounded corners.
    MemoryBreakdownBar bar;
    bar.resize(160, 10);
    bar.setRows(rows);
    const QImage ink = renderedInk(bar);
    EXPECT_TRUE(hasInk(ink, QRect(150, 4, 5, 2)));
    EXPECT_EQ(ink.width(), 160);

    // No cached files: a segment of no width, and the legend still lists them.
    rows = MemoryBreakdownPresentation::make(MemoryUsageState::known(memorySample(0))).rows;
    EXPECT_DOUBLE_EQ(MemoryBreakdownBar::segments(rows, 160)[3].width, 0);
    EXPECT_EQ(rows[3].valueText, "0 bytes");
}

TEST(MemoryBreakdownBar, IncreasedContrastDarkensTheTrack) {
    MemoryBreakdownBar bar;
    bar.resize(100, 10);
    // No rows are set, so the middle pixel shows the bare track, and a higher alpha means a denser
    // one.
    const int normal = qAlpha(renderedInk(bar).pixel(50, 5));
    bar.setIncreasedContrast(true);
    EXPECT_GT(qAlpha(renderedInk(bar).pixel(50, 5)), normal);
}

// Pages work on this fixture's preferences and telemetry, so a page has to be destroyed before the
// fixture. The tests ensure that by declaring the page after it.
struct SettingsFixture : pelorix::testing::PreferencesFixture {
    pelorix::testing::RecordingProductTelemetry telemetry;
    std::unique_ptr<MenuBarSettingsPageView> page(MonitorSettingsPage content) {
        return std::make_unique<MenuBarSettingsPageView>(std::move(content), preferences(),
                                                         ModuleLayoutActions(preferences(), telemetry));
    }
    // Writes the whole map back with one module changed. cpu is set last and always to standalone,
    // so hiding another module still leaves one visible, and a placement passed in for cpu itself
    // would not stick.
    void place(ModuleIdentity module, ModulePlacement placement) {
        auto placements = preferences().modulePlacements.value();
        placements[module] = placement;
        placements[ModuleIdentity::cpu] = ModulePlacement::standalone;
        preferences().modulePlacements.set(placements);
        // Runs events queued by the change, so the caller can read the page at once.
        QCoreApplication::processEvents();
    }
};

TEST(MonitorSettingsPageView, MemoryPickerFollowsThePlacementAndWritesTheChoice) {
    SettingsFixture fixture;
    auto& preferences = fixture.preferences();
    const auto page = fixture.page(MonitorSettingsPage::memory());
    ASSERT_NE(page->presentationPicker(), nullptr);
    EXPECT_EQ(page->presentationPicker()->count(), 3);
    EXPECT_EQ(page->presentationPicker()->itemText(2), "Bar and Graph");
    EXPECT_EQ(page->placementRow()->accessibleName(), "Show Memory Usage");
    EXPECT_EQ(pelorix::testing::settingsSectionTitles(*page), (QStringList{"Menu Bar"}));
    struct Case {
        ModulePlacement placement;
        bool enabled;
    };
    // The order matters: ending on standalone leaves the picker enabled for the choice made below.
    for (const auto& c : {Case{ModulePlacement::inAmbrel, false}, Case{ModulePlacement::hidden, false},
                          Case{ModulePlacement::standalone, true}}) {
        fixture.place(ModuleIdentity::memory, c.placement);
        EXPECT_EQ(page->presentationPicker()->isEnabled(), c.enabled);
    }
    // Calling the signal stands in for a user's pick but does not move the combo box's own index,
    // so the index of 1 checked at the end has to come from the page's handling of the choice. The
    // placements above were written straight to the preferences and recorded nothing, which makes
    // this pick the first signal.
    page->presentationPicker()->activated(1);
    EXPECT_EQ(preferences.memoryMenuBarPresentation.value(), "graph");
    EXPECT_EQ(pelorix::testing::recordedSignalCount(fixture.telemetry), 1u);
    page->presentationPicker()->activated(1);
    EXPECT_EQ(pelorix::testing::recordedSignalCount(fixture.telemetry), 1u) << "an unchanged pick records nothing";
    QCoreApplication::processEvents();
    EXPECT_EQ(page->presentationPicker()->currentIndex(), 1);
}

TEST(MonitorSettingsPageView, DiskPickerAndTheBatteryPageWithoutOne) {
    SettingsFixture fixture;
    auto& preferences = fixture.preferences();
    const auto disk = fixture.page(MonitorSettingsPage::disk());
    ASSERT_NE(disk->presentationPicker(), nullptr);
    EXPECT_EQ(disk->presentationPicker()->itemText(0), "Space");
    EXPECT_EQ(disk->presentationPicker()->itemText(1), "Activity");
    fixture.place(ModuleIdentity::disk, ModulePlacement::inAmbrel);
    EXPECT_FALSE(disk->presentationPicker()->isEnabled()) << "in The Ambrel the segment always draws the space bar";
    fixture.place(ModuleIdentity::disk, ModulePlacement::standalone);
    disk->presentationPicker()->activated(1);
    EXPECT_EQ(preferences.diskMenuBarPresentation.value(), "activity");

    const auto battery = fixture.page(MonitorSettingsPage::battery());
    // A page without presentation choices has no picker at all, so users of this accessor must
    // allow for null. The placement row is there either way.
    EXPECT_EQ(battery->presentationPicker(), nullptr);
    EXPECT_EQ(battery->placementRow()->accessibleName(), "Show Battery");
    EXPECT_EQ(pelorix::testing::settingsSectionTitles(*battery), (QStringList{"Menu Bar"}));
}

TEST(MonitorSettingsPage, FootersAsWritten) {
    // The whole text is compared, so a change of wording has to be made here too. Adjacent
    // literals join with nothing between them, hence the space that ends the first.
    EXPECT_EQ(MonitorSettingsPage::memory().footer,
              "The bar fills with the share of memory in use and the graph shows the last 1 minute. Every choice "
              "reads the same measurement; exact figures and Memory Top Processes are in the Memory Popover.");
}

}  // namespace
}  // namespace pelorix::views

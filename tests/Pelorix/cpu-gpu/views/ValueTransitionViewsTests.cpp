#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <chrono>
#include <cmath>
#include <numbers>

#include "Pelorix/cpu-gpu/CPUHeroPresentation.h"
#include "Pelorix/cpu-gpu/GPUPresentation.h"
#include "Pelorix/cpu-gpu/views/CPUCoresGridView.h"
#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using pelorix::testing::hasInk;
using pelorix::testing::renderedInk;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

using namespace std::chrono_literals;
using Clock = EasedTransition::Clock;

// A clock the test moves by hand.
struct ManualClock {
    Clock::time_point now = Clock::time_point{} + 1h;
    std::function<Clock::time_point()> function() {
        return [this] { return now; };
    }
};

// The faint track lies under every arc; only the value arc paints opaque.
bool paintsArcAt(const QImage& image, QPointF point) {
    return qAlpha(image.pixel(static_cast<int>(point.x()), static_cast<int>(point.y()))) > 200;
}

// However long a busy machine takes to run the frame timer: a wait that ends only when the
// condition holds or after half a minute, far more than any frame needs.
constexpr qint64 patienceMilliseconds = 30'000;

// Lets the frame timer tick until it stops.
bool timerStopsOnItsOwn(const std::function<bool()>& isAnimating) {
    QElapsedTimer waited;
    waited.start();
    while (isAnimating() && waited.elapsed() < patienceMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return !isAnimating();
}

CPUCoreClusterPresentation clusterOf(std::vector<std::optional<double>> fractions) {
    CPUCoreClusterPresentation cluster;
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        cluster.cores.push_back({static_cast<std::int64_t>(i), "Core", "", fractions[i], ""});
    }
    return cluster;
}

// A point on the ring of the grid's first core, `fraction` of the way round from the top, clockwise.
QPointF ringPoint(const CPUCoresGridView& grid, double fraction) {
    const QPointF centre = grid.cellRect(0, 0).center();
    const double radius = (20 - 3.5) / 2;
    const double angle = fraction * 2 * std::numbers::pi;
    return centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle));
}

struct ArcProbe {
    bool between;  // between the old and the new end of the arc
    bool nearNew;  // just short of the new end
};

ArcProbe probeRing(CPUCoresGridView& grid) {
    const QImage image = renderedInk(grid);
    return {paintsArcAt(image, ringPoint(grid, 0.5)), paintsArcAt(image, ringPoint(grid, 0.7))};
}

TEST(CPUCoresGridView, RingEasesToTheNewFraction) {
    struct Case {
        const char* what;
        bool reduceMotion;
        Clock::duration elapsed;
        bool between;
        bool nearNew;
    };
    // From 0.25 to 0.75; halfway in time the eased arc reaches about 0.59 of the circle.
    const Case cases[] = {
        {"at the change", false, 0ms, false, false},
        {"halfway", false, 125ms, true, false},
        {"after the transition", false, 250ms, true, true},
        {"reduce motion", true, 0ms, true, true},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        CPUCoresGridView grid(nullptr, clock.function());
        grid.resize(300, 50);
        grid.setReduceMotion(c.reduceMotion);
        grid.setClusters({clusterOf({0.25})});
        grid.setClusters({clusterOf({0.75})});
        clock.now += c.elapsed;
        const auto probe = probeRing(grid);
        EXPECT_EQ(probe.between, c.between) << c.what;
        EXPECT_EQ(probe.nearNew, c.nearNew) << c.what;
    }
}

TEST(CPUCoresGridView, NewCoresAndNewReadingsShowAtOnce) {
    struct Case {
        const char* what;
        CPUCoreClusterPresentation before;
        CPUCoreClusterPresentation after;
    };
    auto otherKind = clusterOf({0.25});
    otherKind.kind = CPUCoreClusterKind::performance;
    const Case cases[] = {
        {"a core gained", clusterOf({0.25}), clusterOf({0.75, 0.1})},
        {"another cluster kind", otherKind, clusterOf({0.75})},
        {"a reading gained", clusterOf({std::nullopt}), clusterOf({0.75})},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        CPUCoresGridView grid(nullptr, clock.function());
        grid.resize(300, 50);
        grid.setClusters({c.before});
        grid.setClusters({c.after});
        EXPECT_FALSE(grid.isAnimating()) << c.what;
        const auto probe = probeRing(grid);
        EXPECT_TRUE(probe.between && probe.nearNew) << c.what;
    }
}

TEST(CPUCoresGridView, TimerRunsOnlyWhileShownAndMoving) {
    ManualClock clock;
    CPUCoresGridView grid(nullptr, clock.function());
    grid.resize(300, 50);
    grid.setClusters({clusterOf({0.25})});
    grid.setClusters({clusterOf({0.75})});
    EXPECT_FALSE(grid.isAnimating()) << "hidden";
    grid.show();
    EXPECT_TRUE(grid.isAnimating());
    grid.hide();
    EXPECT_FALSE(grid.isAnimating());
    grid.show();
    clock.now += 250ms;
    EXPECT_TRUE(timerStopsOnItsOwn([&] { return grid.isAnimating(); })) << "settled";

    grid.setClusters({clusterOf({0.1})});
    EXPECT_TRUE(grid.isAnimating());
    grid.setReduceMotion(true);
    EXPECT_FALSE(grid.isAnimating()) << "reduce motion ends the transition";
    EXPECT_FALSE(probeRing(grid).between) << "and shows the new value";
    grid.setClusters({clusterOf({0.75})});
    EXPECT_FALSE(grid.isAnimating());
}

// A point on the first dial's arc, `fraction` of the way from its left end over the top.
QPointF dialPoint(const CPULoadDialsView& dials, double fraction) {
    const double share = (dials.width() - 2 * 12.0) / 3;
    const double angle = std::numbers::pi * (1 - fraction);
    return {share / 2 + 27 * std::cos(angle), 30 - 27 * std::sin(angle)};
}

CPULoadAveragesPresentation loadWithGauge(std::optional<double> fraction) {
    CPULoadAveragesPresentation presentation;
    presentation.oneMinuteGaugeFraction = fraction;
    return presentation;
}

ArcProbe probeDial(CPULoadDialsView& dials) {
    const QImage image = renderedInk(dials);
    return {paintsArcAt(image, dialPoint(dials, 0.58)), paintsArcAt(image, dialPoint(dials, 0.8))};
}

TEST(CPULoadDialsView, ArcEasesToTheNewFraction) {
    struct Case {
        const char* what;
        std::optional<double> from;
        bool reduceMotion;
        Clock::duration elapsed;
        bool between;
        bool nearNew;
    };
    // To 0.9 of the half circle; from 0.1, halfway in time the eased arc reaches about 0.65.
    const Case cases[] = {
        {"at the change", 0.1, false, 0ms, false, false},
        {"halfway", 0.1, false, 125ms, true, false},
        {"after the transition", 0.1, false, 250ms, true, true},
        {"reduce motion", 0.1, true, 0ms, true, true},
        {"a value gained", std::nullopt, false, 0ms, true, true},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        CPULoadDialsView dials(nullptr, clock.function());
        dials.resize(296, dials.height());
        dials.setReduceMotion(c.reduceMotion);
        dials.setPresentation(loadWithGauge(c.from));
        dials.setPresentation(loadWithGauge(0.9));
        clock.now += c.elapsed;
        const auto probe = probeDial(dials);
        EXPECT_EQ(probe.between, c.between) << c.what;
        EXPECT_EQ(probe.nearNew, c.nearNew) << c.what;
    }
}

TEST(CPULoadDialsView, TimerRunsOnlyWhileShownAndMoving) {
    ManualClock clock;
    CPULoadDialsView dials(nullptr, clock.function());
    dials.resize(296, dials.height());
    dials.setPresentation(loadWithGauge(0.1));
    dials.setPresentation(loadWithGauge(0.9));
    EXPECT_FALSE(dials.isAnimating()) << "hidden";
    dials.show();
    EXPECT_TRUE(dials.isAnimating());
    clock.now += 250ms;
    EXPECT_TRUE(timerStopsOnItsOwn([&] { return dials.isAnimating(); })) << "settled";
    dials.setPresentation(loadWithGauge(std::nullopt));
    EXPECT_FALSE(dials.isAnimating()) << "a lost value vanishes at once";
    EXPECT_FALSE(probeDial(dials).between);
}

// The areas Qt was asked to repaint, one per paint event.
class PaintedRegions final : public QObject {
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(watched, event);
    }
};

// QRegion::contains tells only whether they overlap.
bool covers(const QRegion& region, const QRect& rect) { return (QRegion(rect) - region).isEmpty(); }

// The regions of the frames the widget's own timer asks for, after its first full paint.
std::vector<QRegion> animationFrameRegions(QWidget& widget, ManualClock& clock) {
    PaintedRegions painted;
    widget.installEventFilter(&painted);
    widget.show();
    QElapsedTimer waited;
    waited.start();
    while (painted.regions.empty() && waited.elapsed() < patienceMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    painted.regions.clear();
    clock.now += 100ms;
    waited.restart();
    while (painted.regions.size() < 2 && waited.elapsed() < patienceMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    widget.removeEventFilter(&painted);
    widget.hide();
    return painted.regions;
}

// While rings and arcs ease, each frame repaints the rings' rows and the dials' faces, never the
// texts that stand still beside them; a full paint still draws those.
TEST(CPUCoresGridAndDials, FramesRepaintOnlyWhatMoves) {
    ManualClock clock;
    CPUCoresGridView grid(nullptr, clock.function());
    grid.resize(300, 100);
    auto cluster = clusterOf(std::vector<std::optional<double>>(14, 0.25));
    cluster.title = "Cores";
    grid.setClusters({cluster});
    EXPECT_TRUE(hasInk(renderedInk(grid), QRect(0, 0, 60, 16))) << "the cluster's title";
    for (auto& core : cluster.cores) core.busyFraction = 0.75;
    grid.setClusters({cluster});
    const auto gridFrames = animationFrameRegions(grid, clock);
    ASSERT_FALSE(gridFrames.empty());
    for (const auto& region : gridFrames) {
        for (std::size_t core = 0; core < 14; ++core) {
            EXPECT_TRUE(covers(region, grid.cellRect(0, core).toAlignedRect())) << "core " << core;
        }
        EXPECT_FALSE(region.intersects(QRect(0, 0, grid.width(), 16))) << "the title's row";
    }

    CPULoadDialsView dials(nullptr, clock.function());
    dials.resize(296, dials.height());
    dials.setPresentation(loadWithGauge(0.1));
    const QRect labels(0, 36, dials.width(), dials.height() - 36);
    EXPECT_TRUE(hasInk(renderedInk(dials), labels)) << "the dials' labels";
    dials.setPresentation(loadWithGauge(0.9));
    const auto dialFrames = animationFrameRegions(dials, clock);
    ASSERT_FALSE(dialFrames.empty());
    for (const auto& region : dialFrames) {
        EXPECT_TRUE(covers(region, QRect(0, 0, dials.width(), 34))) << "the faces, their round caps included";
        EXPECT_FALSE(region.intersects(labels));
    }
}

CPUUsageState cpuAt(std::optional<double> fraction) {
    if (!fraction) return CPUUsageState::unavailable();
    CPUUsageSample sample;
    sample.overallBusyFraction = *fraction;
    sample.coreUsages = {{0, CPUCoreClusterKind::unspecified, *fraction}};
    return CPUUsageState::known(sample);
}

UsageHeroContent cpuHero(std::optional<double> fraction) { return CPUHeroPresentation::make(cpuAt(fraction), {}).content(); }

UsageHeroContent gpuHero(std::optional<double> fraction) {
    const auto state = fraction ? GPUUtilizationState::known({*fraction, "gpu0"}) : GPUUtilizationState::unavailable();
    return GPUHeroPresentation::make(state, {}).content();
}

// The top leading corner where the figure stands, clear of the ribbon's leading edge.
QImage headerOf(UsageHeroStageView& stage) { return renderedInk(stage).copy(0, 0, 150, 60); }

QImage settledHeader(const UsageHeroContent& content) {
    UsageHeroStageView stage(content);
    stage.setReduceMotion(true);
    stage.resize(296, 104);
    return headerOf(stage);
}

TEST(UsageHeroStageView, FigureRollsToItsNewText) {
    using Lines = std::vector<RollingFigureLine>;
    struct Case {
        const char* what;
        UsageHeroContent before;
        UsageHeroContent after;
        bool reduceMotion;
        double direction;  // offset sign of the leaving text: up is negative; 0 when nothing rolls
    };
    const Case cases[] = {
        {"processor rising", cpuHero(0.37), cpuHero(0.52), false, -1},
        {"processor falling", cpuHero(0.52), cpuHero(0.37), false, 1},
        {"graphics rising", gpuHero(0.12), gpuHero(0.48), false, -1},
        {"reduce motion", cpuHero(0.37), cpuHero(0.52), true, 0},
        {"value lost", cpuHero(0.37), cpuHero(std::nullopt), false, 0},
        {"value gained", cpuHero(std::nullopt), cpuHero(0.52), false, 0},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        UsageHeroStageView stage(c.before, nullptr, clock.function());
        stage.resize(296, 104);
        stage.setReduceMotion(c.reduceMotion);
        stage.setContent(c.after);
        clock.now += 125ms;
        const Lines lines = stage.currentFigureLines();
        if (c.direction == 0) {
            EXPECT_EQ(lines, (Lines{{c.after.valueText, 0, 1}})) << c.what;
        } else {
            ASSERT_EQ(lines.size(), 2u) << c.what;
            EXPECT_EQ(lines[0].text, c.before.valueText) << c.what;
            EXPECT_EQ(lines[1].text, c.after.valueText) << c.what;
            EXPECT_GT(lines[0].offset * c.direction, 0) << c.what;
            EXPECT_LT(lines[1].offset * c.direction, 0) << c.what << ": the new text comes from the other side";
            EXPECT_GT(lines[1].opacity, 0.5) << c.what << ": eased out, past halfway at half the time";
        }
        const QImage settled = settledHeader(c.after);
        EXPECT_EQ(headerOf(stage) != settled, c.direction != 0) << c.what << ": both texts drawn while rolling";
        clock.now += 125ms;
        EXPECT_EQ(stage.currentFigureLines(), (Lines{{c.after.valueText, 0, 1}})) << c.what;
        EXPECT_EQ(headerOf(stage), settled) << c.what;
    }
}

TEST(UsageHeroStageView, TimerRunsOnlyWhileALandingOrARollMoves) {
    ManualClock clock;
    UsageHeroStageView stage(cpuHero(0.37), nullptr, clock.function());
    stage.resize(296, 104);
    stage.show();
    EXPECT_TRUE(stage.isAnimating()) << "the first landing";
    clock.now += 1s;
    EXPECT_TRUE(timerStopsOnItsOwn([&] { return stage.isAnimating(); })) << "a settled stage is not redrawn";

    stage.setContent(cpuHero(0.52));
    EXPECT_TRUE(stage.isAnimating()) << "a new reading lands and its figure rolls";
    clock.now += 1s;
    EXPECT_TRUE(timerStopsOnItsOwn([&] { return stage.isAnimating(); }));
    stage.setContent(cpuHero(0.52));
    EXPECT_FALSE(stage.isAnimating()) << "the same reading again changes nothing";
}

TEST(UsageHeroStageView, ReduceMotionMidRollShowsOnlyTheNewText) {
    ManualClock clock;
    UsageHeroStageView stage(cpuHero(0.37), nullptr, clock.function());
    stage.resize(296, 104);
    stage.setContent(cpuHero(0.52));
    clock.now += 100ms;
    ASSERT_EQ(stage.currentFigureLines().size(), 2u);
    stage.setReduceMotion(true);
    EXPECT_EQ(stage.currentFigureLines(), (std::vector<RollingFigureLine>{{"52", 0, 1}}));
}

}  // namespace
}  // namespace pelorix::views

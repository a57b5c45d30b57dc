// What one landing second of an open popover costs to paint, beside a plain 320x470 window that
// repaints a line, eight circles and six texts every frame. Each subject is shown (offscreen)
// and repainted by Qt itself, as in the running program: a new sample lands, every section it
// changes repaints once, and the animated stage's own frame ticker repaints it at 60 Hz for the
// rest of the second. The plain window repaints all of itself every frame. Subjects and the
// plain window alternate, round after round, and the figures are the process's CPU time per
// frame (so work handed to other threads counts) and how often threads other than this one ran,
// per frame: painting should wake none.
//
// Subjects: the whole processor popover (hero stage, rings, dials, top processes) and the disk
// popover, the network hero stage (whose ripple never settles) and the sensors trend stage.
// With PELORIX_BENCH_PARTS set it first prints what each section of the processor popover costs
// when the whole of it is rendered every frame; PELORIX_BENCH_ONLY=WORD measures only the
// subjects whose name holds WORD. Not a test, never timed in CI.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/views/CPUPopoverView.h"
#include "Pelorix/memory-disk-battery/DiskUsageIndicator.h"
#include "Pelorix/memory-disk-battery/views/DiskPopoverView.h"
#include "Pelorix/network/NetworkHero.h"
#include "Pelorix/network/views/NetworkHeroStageView.h"
#include "Pelorix/sensors/TemperatureTrend.h"
#include "Pelorix/sensors/views/TemperatureTrendStageView.h"
#include "bench/InterleavedRounds.h"
#include "bench/PlainFrame.h"

namespace {

using namespace pelorix;
using Clock = std::chrono::steady_clock;

constexpr int framesPerSecond = 60;

double processCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Context switches of every thread of this process but the calling one: each is a wake-up.
std::uint64_t otherThreadSwitches() {
    const auto self = QString::number(gettid());
    std::uint64_t switches = 0;
    for (const auto& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self) continue;
        QFile status("/proc/self/task/" + task + "/status");
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const auto& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
                switches += line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
            }
        }
    }
    return switches;
}

class PlainWindow final : public QWidget {
public:
    PlainWindow() { setFixedSize(320, 470); }
    int frame = 0;

protected:
    void paintEvent(QPaintEvent*) override { bench::paintPlainFrame(*this, frame); }
};

// Counts the paint events a widget and its children receive, to show what Qt repainted.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            paints += 1;
            if (qEnvironmentVariableIsSet("PELORIX_BENCH_PAINTS"))
                std::cout << "  painted " << watched->metaObject()->className() << " "
                          << static_cast<QPaintEvent*>(event)->rect().width() << "x"
                          << static_cast<QPaintEvent*>(event)->rect().height() << "\n";
        }
        return QObject::eventFilter(watched, event);
    }
};

CPUUsageSample cpuSample(double overall, int round) {
    CPUUsageSample s;
    s.overallBusyFraction = overall;
    for (int core = 0; core < 8; ++core) {
        s.coreUsages.push_back({core, CPUCoreClusterKind::unspecified, (core * 0.11 + round * 0.07) - int(core * 0.11 + round * 0.07)});
    }
    s.loadAverages = {1.5 + round * 0.01, 1, 0.5};
    s.uptime = 7200 + round;
    std::vector<TopProcess> rows;
    for (int process = 0; process < 5; ++process) {
        rows.push_back({ProcessIdentity{4242 + process, 1}, "process " + std::to_string(process),
                        {TopProcessMeasurement::CPU{0.9 - process * 0.15}}});
    }
    s.topProcesses = TopProcessesState::known(rows);
    return s;
}

DiskUsageState diskState(int round) {
    DiskUsageSample sample;
    for (const char* name : {"root", "data"}) {
        sample.volumes.push_back({name, name, std::string("/") + name, DiskVolumeKind::internal,
                                  DiskVolumeCapacity{1'000'000'000, 400'000'000 + std::uint64_t(round) * 1000,
                                                     600'000'000 - std::uint64_t(round) * 1000},
                                  std::string(name) == "root"});
    }
    sample.activity = DiskActivityState::known({2e6 + (round % 3) * 7e5, 1e6 + (round % 2) * 4e5});
    return DiskUsageState::known(sample);
}

NetworkThroughputState networkState(double upload, double download) {
    const MeasuredInterface wired{{2, "eth0", "02:00:00:00:00:01"}, NetworkInterfaceFunctionalType::wired};
    return NetworkThroughputState::known({upload, download, {wired}, TopProcessesState::unavailable()});
}

TemperatureTrend temperatureTrend(int round) {
    TemperatureTrend trend;
    const std::int64_t newest = 600'000 + round * 3000;
    for (int point = 0; point < 60; ++point) {
        trend.points.push_back({newest - (59 - point) * 3000, 45 + ((point + round) % 7) * 2.5, std::nullopt});
    }
    SensorMeasurement hottest;
    hottest.id = "summary:temperature:hottest";
    hottest.value = trend.points.back().value;
    hottest.capturedAt = newest;
    trend.measurement = hottest;
    return trend;
}

struct FrameCost {
    double seconds = 0;
    double otherThreadWakeups = 0;
    double paints = 0;
};

// One second of frames paced at 60 Hz with the widget shown: Qt repaints what asked for it.
FrameCost showOneSecond(QWidget& widget, PaintCounter& counter, const std::function<void(int)>& beforeFrame) {
    counter.paints = 0;
    const auto wakeupsBefore = otherThreadSwitches();
    const double start = processCPUSeconds();
    widget.show();
    auto next = Clock::now();
    for (int frame = 0; frame < framesPerSecond; ++frame) {
        beforeFrame(frame);
        QCoreApplication::processEvents();
        next += std::chrono::microseconds(1'000'000 / framesPerSecond);
        std::this_thread::sleep_until(next);
    }
    QCoreApplication::processEvents();
    const double spent = processCPUSeconds() - start;
    const auto wakeups = otherThreadSwitches() - wakeupsBefore;
    widget.hide();
    QCoreApplication::processEvents();
    return {spent / framesPerSecond, static_cast<double>(wakeups) / framesPerSecond,
            static_cast<double>(counter.paints) / framesPerSecond};
}

// The whole widget rendered every frame, for the per-section figures.
double renderOneSecond(QWidget& widget) {
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    const double start = processCPUSeconds();
    for (int frame = 0; frame < framesPerSecond; ++frame) widget.render(&target);
    return (processCPUSeconds() - start) / framesPerSecond;
}

struct Subject {
    std::string name;
    QWidget* widget;
    std::function<void(int round)> land;  // a new sample arrives
    std::function<void()> shown = [] {};  // after show, before the frames
    std::unique_ptr<PaintCounter> counter = std::make_unique<PaintCounter>();
    std::vector<double> seconds{}, wakeups{}, plainSeconds{}, plainWakeups{}, paints{};
};

void watchPaints(QWidget& widget, PaintCounter& counter) {
    widget.installEventFilter(&counter);
    for (auto* child : widget.findChildren<QWidget*>()) child->installEventFilter(&counter);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);

    CPUUsageViewModel cpuModel;
    views::CPUPopoverView cpuPopover(cpuModel, [] {});
    cpuModel.publish(CPUUsageState::known(cpuSample(0.2, 0)));
    cpuPopover.adjustSize();

    DiskUsageViewModel diskModel;
    views::DiskPopoverView diskPopover(diskModel, [] {});
    diskModel.publish(diskState(0));
    diskPopover.adjustSize();

    NetworkThroughputHistory networkHistory;
    for (int i = 0; i < 60; ++i) networkHistory.append(networkState(50'000.0 * (i % 3), 120'000.0 * (i % 4)));
    views::NetworkHeroStageView networkStage(NetworkHeroPresentation::make(networkState(40'000, 90'000), networkHistory));
    networkStage.resize(296, networkStage.height());

    views::TemperatureTrendStageView trendStage(temperatureTrend(0), true, false);
    trendStage.resize(296, trendStage.height());

    PlainWindow plain;
    PaintCounter plainCounter;
    plain.installEventFilter(&plainCounter);

    std::cout << "load averages before: " << bench::loadAverages() << "\n";
    if (qEnvironmentVariableIsSet("PELORIX_BENCH_PARTS")) {
        for (auto* child : cpuPopover.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            cpuModel.publish(CPUUsageState::known(cpuSample(0.6, 3)));
            std::cout << child->metaObject()->className() << " " << child->width() << "x" << child->height()
                      << " rendered whole: " << bench::fixed(renderOneSecond(*child) * 1e6, 1) << " us\n";
        }
        std::cout << "processor popover rendered whole: " << bench::fixed(renderOneSecond(cpuPopover) * 1e6, 1)
                  << " us, plain: " << bench::fixed(renderOneSecond(plain) * 1e6, 1) << " us\n";
    }

    std::vector<Subject> subjects;
    subjects.push_back({"processor popover", &cpuPopover, [&](int round) {
                            cpuModel.publish(CPUUsageState::known(cpuSample(round % 2 ? 0.25 : 0.75, round + 1)));
                        }});
    subjects.push_back({"disk popover", &diskPopover, [&](int round) { diskModel.publish(diskState(round + 1)); }});
    subjects.push_back({"network hero stage", &networkStage, [&](int round) {
                            networkHistory.append(networkState(30'000.0 * (round % 4), 150'000.0 * (round % 3)));
                            networkStage.setPresentation(NetworkHeroPresentation::make(
                                networkState(30'000.0 * (round % 4), 150'000.0 * (round % 3)), networkHistory));
                        }});
    subjects.push_back({"sensors trend stage", &trendStage,
                        [&](int round) { trendStage.setTrend(temperatureTrend(round + 1)); },
                        [&] { trendStage.setPresentationVisible(true); }});
    // PELORIX_BENCH_ONLY=WORD keeps the subjects whose name holds WORD, for profiling one of them.
    const auto only = qEnvironmentVariable("PELORIX_BENCH_ONLY").toStdString();
    std::erase_if(subjects, [&](const Subject& subject) { return subject.name.find(only) == std::string::npos; });
    for (auto& subject : subjects) watchPaints(*subject.widget, *subject.counter);

    const int rounds = 7;
    for (int round = 0; round <= rounds; ++round) {
        for (auto& subject : subjects) {
            subject.land(round);
            auto cost = showOneSecond(*subject.widget, *subject.counter, [&](int frame) {
                if (frame == 0) subject.shown();
            });
            auto plainCost = showOneSecond(plain, plainCounter, [&](int frame) {
                plain.frame = frame;
                plain.update();
            });
            if (round == 0) continue;  // warm-up: font and glyph caches
            subject.seconds.push_back(cost.seconds);
            subject.wakeups.push_back(cost.otherThreadWakeups);
            subject.paints.push_back(cost.paints);
            subject.plainSeconds.push_back(plainCost.seconds);
            subject.plainWakeups.push_back(plainCost.otherThreadWakeups);
        }
    }
    for (const auto& subject : subjects) {
        bench::Comparison comparison{bench::median(subject.seconds), bench::median(subject.plainSeconds)};
        bench::report(subject.name + " frame vs plain 60 Hz frame", comparison, 1.5);
        std::cout << "  other threads woken per frame: " << bench::fixed(bench::median(subject.wakeups), 2)
                  << ", plain " << bench::fixed(bench::median(subject.plainWakeups), 2)
                  << " (target: none); widgets painted per frame: " << bench::fixed(bench::median(subject.paints), 2)
                  << "\n";
    }
    std::cout << "load averages after: " << bench::loadAverages() << "\n";
    return 0;
}

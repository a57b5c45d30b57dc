// What one landing second of an open processor popover costs to paint (hero stage landing a
// new sample, core rings, load dials, top processes), frame by frame at 60 Hz, beside a plain
// widget of the same size that repaints a line, eight circles and six texts each frame. Both
// paint into the same kind of image a window's backing store is, in alternating rounds, and
// the figures are the process's CPU time per frame (so work handed to other threads counts)
// and how often threads other than this one ran, per frame: painting should wake none.
//
// Runs offscreen; prints the medians and their ratio. With PELORIX_BENCH_PARTS set it first
// prints what each section of the popover costs on its own. Not a test, never timed in CI.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/views/CPUPopoverView.h"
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

CPUUsageSample sample(double overall, int round) {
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

struct FrameCost {
    double seconds = 0;
    double otherThreadWakeups = 0;
};

// One second of frames paced at 60 Hz, each painting the whole widget as a repaint would.
FrameCost paintOneSecond(QWidget& widget, const std::function<void(int)>& beforeFrame) {
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    const auto wakeupsBefore = otherThreadSwitches();
    double painting = 0;
    auto next = Clock::now();
    for (int frame = 0; frame < framesPerSecond; ++frame) {
        beforeFrame(frame);
        const double start = processCPUSeconds();
        widget.render(&target);
        painting += processCPUSeconds() - start;
        next += std::chrono::microseconds(1'000'000 / framesPerSecond);
        std::this_thread::sleep_until(next);
    }
    return {painting / framesPerSecond,
            static_cast<double>(otherThreadSwitches() - wakeupsBefore) / framesPerSecond};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);

    CPUUsageViewModel viewModel;
    views::CPUPopoverView popover(viewModel, [] {});
    viewModel.publish(CPUUsageState::known(sample(0.2, 0)));
    // Neither is shown: each frame is painted by render() alone, the way a repaint paints it,
    // and no timer of a shown window paints behind the measurement's back.
    popover.adjustSize();
    PlainWindow plain;

    std::cout << "load averages before: " << bench::loadAverages() << "\n";
    if (qEnvironmentVariableIsSet("PELORIX_BENCH_PARTS")) {
        for (auto* child : popover.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            viewModel.publish(CPUUsageState::known(sample(0.6, 3)));
            auto cost = paintOneSecond(*child, [](int) {});
            std::cout << child->metaObject()->className() << " " << child->width() << "x" << child->height() << ": "
                      << bench::fixed(cost.seconds * 1e6, 1) << " us, woken " << bench::fixed(cost.otherThreadWakeups, 2)
                      << "\n";
        }
    }
    const int rounds = 7;
    std::vector<double> popoverSeconds, plainSeconds, popoverWakeups, plainWakeups;
    for (int round = 0; round <= rounds; ++round) {
        // Each round lands a new sample, so the whole second is a landing.
        viewModel.publish(CPUUsageState::known(sample(round % 2 ? 0.25 : 0.75, round + 1)));
        auto popoverCost = paintOneSecond(popover, [](int) {});
        auto plainCost = paintOneSecond(plain, [&](int frame) { plain.frame = frame; });
        if (round == 0) continue;  // warm-up: font and glyph caches
        popoverSeconds.push_back(popoverCost.seconds);
        plainSeconds.push_back(plainCost.seconds);
        popoverWakeups.push_back(popoverCost.otherThreadWakeups);
        plainWakeups.push_back(plainCost.otherThreadWakeups);
    }
    bench::Comparison comparison{bench::median(popoverSeconds), bench::median(plainSeconds)};
    bench::report("open processor popover frame vs plain 60 Hz frame", comparison, 1.5);
    std::cout << "other threads woken per frame: popover " << bench::fixed(bench::median(popoverWakeups), 2)
              << ", plain " << bench::fixed(bench::median(plainWakeups), 2) << " (target: none)\n"
              << "load averages after: " << bench::loadAverages() << "\n";
    return 0;
}

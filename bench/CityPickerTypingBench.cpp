// What a keystroke in the world-clock city picker costs on the main thread with the full catalog
// of places this machine offers (the zone table and the desktop's place list): the search field's
// text changes, the list refilters, and Qt lays out and paints the sheet before the next key.
// Typed offscreen, word after word, letters added and taken away again; the figure is this
// thread's CPU time per keystroke, its median and its worst, beside the target of 16 ms (one
// frame at 60 Hz) on an idle machine. Not a test, never timed in CI.

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/WorldClockCatalog.h"
#include "Pelorix/world-clocks/views/WorldClockCityPicker.h"

namespace {

constexpr double targetMilliseconds = 16;

double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Each word typed letter by letter, then taken back letter by letter.
std::vector<QString> keystrokes() {
    std::vector<QString> texts;
    for (const QString& word : QStringList{"s", "san francisco", "zur", "new york", "asia/", "k", "los angeles"}) {
        for (int length = 1; length <= word.size(); ++length) texts.push_back(word.left(length));
        for (int length = int(word.size()) - 1; length >= 0; --length) texts.push_back(word.left(length));
    }
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto cities = pelorix::WorldClockCatalog().loadWorldClockCities();
    pelorix::views::WorldClockCityPicker picker(cities, [](const pelorix::WorldClockCity&) {}, [] {});
    picker.show();
    QApplication::processEvents();

    std::vector<double> costs;
    for (int round = 0; round < 3; ++round) {
        for (const QString& text : keystrokes()) {
            const double start = threadCPUMilliseconds();
            picker.searchField()->setText(text);
            QApplication::processEvents();  // layout and paint, as before the next key
            costs.push_back(threadCPUMilliseconds() - start);
        }
    }
    std::sort(costs.begin(), costs.end());
    const double median = costs[costs.size() / 2];
    const double worst = costs.back();
    std::cout << "city picker: " << cities.size() << " places in the catalog, " << picker.model().cities.size()
              << " offered after merging spellings; " << costs.size() << " keystrokes\n"
              << "main-thread CPU per keystroke: median " << median << " ms, worst " << worst << " ms (target "
              << targetMilliseconds << " ms on an idle machine): " << (worst <= targetMilliseconds ? "met" : "MISSED")
              << "\n";
    return 0;
}

// The status strip as the window system receives it: the panel's backing store after Qt's own
// partial repaints, compared with a fresh render of the whole strip, across ticks that re-apply
// equal presentations and ticks that change one part.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <functional>
#include <map>
#include <vector>

#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemWidget.h"
#include "platform/views/WidgetContent.h"
#include "tests/Pelorix/modules/views/PaintCounter.h"

namespace pelorix::views {
namespace {

ModuleIndicatorMetrics barMetrics() {
    ModuleIndicatorMetrics metrics;
    metrics.labelLetters = {"C", "P", "U"};
    metrics.labelColumnWidth = 6;
    metrics.horizontalInset = 1;
    metrics.graphSlotCount = 30;
    metrics.textWidth = 30;
    metrics.placeholderText = "Collecting";
    return metrics;
}

// One fraction feeds both the bar and the last graph slot, index 29 of the 30 that barMetrics()
// sets, while slot 28 stays at 0.25. A tick that later changes only barFraction therefore leaves
// the graph as it was.
ModuleIndicatorPresentation shown(double fraction, std::string text) {
    ModuleIndicatorPresentation presentation;
    presentation.barFraction = fraction;
    presentation.graphSamples = {{28, 0.25}, {29, fraction}};
    presentation.textRows = {{std::move(text), std::nullopt}};
    presentation.tooltip = "Usage";
    presentation.accessibilityLabel = "Usage";
    return presentation;
}

// Null when there is no paint device or it is not a QImage, so the test checks for that before it
// compares anything. Both this and freshRender() convert to RGB32, which keeps a difference in
// pixel format from counting as a difference in the picture.
QImage backingStorePixels(QWidget& window) {
    QPaintDevice* device = window.backingStore()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return {};
    return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
}

// grab() paints the window and its children once more, off screen, and those paint events pass
// through installed event filters too. Read a paint count before calling it.
QImage freshRender(QWidget& window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(StatusStripRepaintTest, TheStripShowsEveryTickAsAFreshRenderWouldAndEqualTicksPaintNothing) {
    platform::views::StatusBarPanel panel;
    panel.resize(420, 24);
    std::vector<std::unique_ptr<platform::StatusItem>> items;
    std::vector<ModuleIndicatorStatusView*> views;
    for (const char* name : {"Quarvel.First", "Quarvel.Second", "Quarvel.Third"}) {
        auto item = panel.makeItem(name, 110);
        auto* view = new ModuleIndicatorStatusView(barMetrics(), QSize(110, 24));
        item->setContent(platform::views::WidgetContent::wrap(view));
        views.push_back(view);
        items.push_back(std::move(item));
    }
    std::vector<ModuleIndicatorPresentation> current{shown(0.31, "31%"), shown(0.5, "12 MB/s"), shown(0.9, "90%")};
    for (std::size_t i = 0; i < views.size(); ++i) views[i]->apply(current[i]);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::processEvents();
    ASSERT_FALSE(backingStorePixels(panel).isNull()) << "a raster backing store";
    ASSERT_EQ(backingStorePixels(panel), freshRender(panel));

    // The filter goes on after the first exposure, so the initial paint is not counted.
    // findChildren() searches the whole tree, which puts nested widgets under watch as well.
    PaintCounter counter;
    panel.installEventFilter(&counter);
    for (QWidget* widget : panel.findChildren<QWidget*>()) widget->installEventFilter(&counter);

    struct Tick {
        const char* change;
        std::function<void(std::vector<ModuleIndicatorPresentation>&)> apply;
        bool paints;
    };
    // Changes add up in `current`, so each row starts from the picture the row before it left. The
    // 1e-9 row makes the two fractions unequal as numbers although, over a strip 24 pixels high,
    // they differ by at most 0.000000024 pixel: comparing presentations for equality is not enough
    // to pass it.
    const std::vector<Tick> ticks{
        {"nothing", [](auto&) {}, false},
        {"a tooltip", [](auto& p) { p[1].tooltip = "Usage: 12 MB/s"; }, false},
        {"a bar by less than a pixel shows", [](auto& p) { p[0].barFraction = 0.31 + 1e-9; }, false},
        {"one bar", [](auto& p) { p[0].barFraction = 0.62; }, true},
        {"one text", [](auto& p) { p[1].textRows = {{"3 KB/s", std::nullopt}}; }, true},
        {"a graph and a bar", [](auto& p) { p[2].graphSamples = {{29, 0.1}}; p[2].barFraction = 0.1; }, true},
        {"nothing again", [](auto&) {}, false},
    };
    for (const auto& tick : ticks) {
        const QImage before = backingStorePixels(panel);
        counter.reset();
        tick.apply(current);
        for (std::size_t i = 0; i < views.size(); ++i) views[i]->apply(current[i]);
        // Repaints queued with update() are delivered here, so the count and the pixels read below
        // belong to this tick. The count is read first because freshRender() paints.
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.total() > 0, tick.paints) << tick.change;
        const QImage after = backingStorePixels(panel);
        EXPECT_EQ(after, freshRender(panel)) << tick.change;
        if (!tick.paints) {
            EXPECT_EQ(after, before) << tick.change;
        }
    }
}

}  // namespace
}  // namespace pelorix::views

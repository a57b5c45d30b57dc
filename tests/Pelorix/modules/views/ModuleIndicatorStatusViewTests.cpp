/*
 * Drives ModuleIndicatorStatusView through presentations and checks which parts it shows, where it
 * puts them and what they draw. Most tests build a view from cpuMetrics, call apply, and then read
 * child widgets or pixels of an image rendered without a window. The repaint test is the
 * exception: it shows the view and counts paint events for each part. The last two tests go
 * through moduleStatusViewFactory instead, where a handle forwards values to a view whose
 * ownership passes on with takeContent.
 */
#include <gtest/gtest.h>

#include <map>
#include <functional>
#include <vector>

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include "Pelorix/modules/views/ModuleFillBarView.h"
#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "Pelorix/modules/views/ModuleIndicatorTextRowsView.h"
#include "Pelorix/modules/views/ModuleLabelColumnView.h"
#include "Pelorix/modules/views/ModuleMiniGraphView.h"
#include "Pelorix/modules/views/ModuleSymbolView.h"
#include "Pelorix/modules/views/StatusItemTextField.h"
#include "platform/views/WidgetContent.h"
#include "tests/Pelorix/modules/views/PaintCounter.h"

namespace pelorix::views {
namespace {

// These widths explain the positions the tests expect in a 46-point view: inset 1 and label 6 put
// the bar at x 8 after a 1-point gap, its 5 points and a 2-point gap put the graph at 15, and 30
// slots of one point end at 45, leaving 1 for the right inset.
ModuleIndicatorMetrics cpuMetrics() {
    ModuleIndicatorMetrics metrics;
    metrics.labelLetters = {"C", "P", "U"};
    metrics.labelColumnWidth = 6;
    metrics.horizontalInset = 1;
    metrics.graphSlotCount = 30;
    metrics.placeholderText = "Collecting CPU usage";
    return metrics;
}

// Black ink on white, so that coverage reads as darkness.
void useKnownPalette(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Mid, Qt::gray);
    widget.setPalette(palette);
}

QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Lightness of a pixel at a point given with y growing upwards, as the layout has it.
int lightnessAt(const QImage& image, int x, int yUp) { return QColor(image.pixel(x, image.height() - 1 - yUp)).lightness(); }

// Both ends of the area are included, as QRect::bottom() and right() name the last row and column:
// QRect(15, 8, 16, 6) scans x 15 to 30 and y 8 to 13. Here y grows downwards, unlike in
// lightnessAt. The area must lie within the image, since the pixels are read without clipping.
bool anyDarkPixel(const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() < 200) return true;
        }
    }
    return false;
}

ModuleIndicatorPresentation barAndGraph(double fraction) {
    ModuleIndicatorPresentation presentation;
    presentation.barFraction = fraction;
    // Slot 29 is the last of the 30 in cpuMetrics, and 1.0 is a full column.
    presentation.graphSamples = {{29, 1.0}};
    presentation.tooltip = "CPU usage: 50%";
    presentation.accessibilityLabel = "CPU usage 50 percent";
    return presentation;
}

TEST(ModuleIndicatorStatusViewTest, AFreshViewShowsOnlyACentredDash) {
    ModuleIndicatorStatusView view(cpuMetrics(), QSize(46, 22));
    useKnownPalette(view);
    EXPECT_EQ(view.nothingToReportLabel().text(), QString::fromUtf8("\u2014"));
    // The view has not been shown, so isVisible() would be false for all of its children.
    // isHidden() still tells the ones hidden on purpose from those that would appear with the
    // view.
    EXPECT_FALSE(view.nothingToReportLabel().isHidden());
    EXPECT_TRUE(view.barView().isHidden());
    EXPECT_TRUE(view.graphView().isHidden());
    EXPECT_TRUE(view.symbolView().isHidden());
    EXPECT_EQ(view.presentation().tooltip, "Collecting CPU usage");
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the item underneath";

    const QImage image = rendered(view);
    // The area surrounds the centre of the 46 by 22 image, which is at about (23, 11).
    EXPECT_TRUE(anyDarkPixel(image, QRect(15, 8, 16, 6))) << "the dash is drawn in the middle";
    EXPECT_FALSE(anyDarkPixel(image, QRect(0, 0, 46, 3)));
}

TEST(ModuleIndicatorStatusViewTest, DrawsTheBarFromTheBottomAndTheGraphInItsSlot) {
    ModuleIndicatorStatusView view(cpuMetrics(), QSize(46, 22));
    useKnownPalette(view);
    view.apply(barAndGraph(0.5));
    EXPECT_TRUE(view.nothingToReportLabel().isHidden());
    EXPECT_EQ(view.barView().geometry(), QRect(8, 1, 5, 20));
    EXPECT_EQ(view.graphView().geometry(), QRect(15, 1, 30, 20));

    const QImage image = rendered(view);
    // The bar covers heights 1 to 20, and half of its 20 points fills heights 1 to 10, so 4 is in
    // the fill and 16 in the track. Black at an opacity of 0.9 over white gives a lightness of
    // about 25, and at 0.18 about 209, which is why 60 and 180 tell them apart.
    EXPECT_LT(lightnessAt(image, 10, 4), 60) << "filled lower half";
    EXPECT_GT(lightnessAt(image, 10, 16), 180) << "only the faint track above";
    // The graph starts at x 15, so slot 29 is the column at x 44, the last one before the right
    // inset.
    EXPECT_LT(lightnessAt(image, 15 + 29, 18), 60) << "a full column in the last slot";
    EXPECT_GT(lightnessAt(image, 15 + 10, 10), 180) << "an empty slot shows the faint background";
    EXPECT_TRUE(anyDarkPixel(image, QRect(1, 1, 6, 20))) << "the label letters";
}

TEST(ModuleIndicatorStatusViewTest, ClampsTheBarAndKeepsAOnePointFill) {
    ModuleIndicatorStatusView view(cpuMetrics(), QSize(46, 22));
    view.apply(barAndGraph(1.5));
    EXPECT_EQ(view.barView().fraction(), 1);
    view.apply(barAndGraph(-2));
    EXPECT_EQ(view.barView().fraction(), 0);
    useKnownPalette(view);
    const QImage image = rendered(view);
    // Fraction 0 still leaves one point of fill. Height 1 is image row 22 - 1 - 1 = 20, the lowest
    // row of the bar; height 3 is already bare track.
    EXPECT_LT(lightnessAt(image, 10, 1), 80) << "the bottom point is filled";
    EXPECT_GT(lightnessAt(image, 10, 3), 180);
}

TEST(ModuleIndicatorStatusViewTest, WithoutABarTheGraphMovesLeft) {
    ModuleIndicatorStatusView view(cpuMetrics(), QSize(46, 22));
    ModuleIndicatorPresentation graphOnly = barAndGraph(0.5);
    graphOnly.barFraction.reset();
    view.apply(graphOnly);
    EXPECT_TRUE(view.barView().isHidden());
    EXPECT_TRUE(view.moduleLabelView().isHidden());
    // The label goes away together with the bar, so the graph starts right at the inset of 1
    // instead of at 15.
    EXPECT_EQ(view.graphView().geometry().x(), 1);
}

TEST(ModuleIndicatorStatusViewTest, TwoDirectionGraphDrawsClampedBarsAroundItsMidline) {
    ModuleIndicatorMetrics network = cpuMetrics();
    network.horizontalInset = 2;
    // 34 points hold the 30 slots and an inset of 2 on each side.
    ModuleIndicatorStatusView view(network, QSize(34, 22));
    useKnownPalette(view);
    ModuleIndicatorPresentation presentation;
    ModuleTwoDirectionGraph graph;
    // Slot 10 gets an upper fraction of 2 and a lower one of -1, both outside 0 to 1.
    graph.graphSlots = {{10, 2, -1}};
    graph.upperColor = PaletteColor{"up", {1, 0, 0}, {1, 0, 0}, PaletteColorSpace::sRGB, 1};
    graph.lowerColor = PaletteColor{"down", {0, 0, 1}, {0, 0, 1}, PaletteColorSpace::sRGB, 1};
    presentation.twoDirectionGraph = graph;
    view.apply(presentation);
    const QImage image = rendered(view);
    const int x = 2 + 10;  // the graph starts at the inset; one point per slot
    // Height 15 lies above the midline, which is at about 11 in a view 22 high, and height 5 lies
    // below it.
    const QColor above(image.pixel(x, image.height() - 1 - 15));
    EXPECT_GT(above.red(), 200);
    EXPECT_LT(above.blue(), 120);
    const QColor below(image.pixel(x, image.height() - 1 - 5));
    // A neutral background has equal red and blue, so their difference stays near 0; a bar in the
    // lower colour would raise blue far above red.
    EXPECT_LT(below.blue() - below.red(), 30) << "a negative lower fraction draws nothing";
}

TEST(ModuleIndicatorStatusViewTest, ShowsTwoTextRowsAtMost) {
    ModuleIndicatorMetrics disk = cpuMetrics();
    disk.textWidth = 40;
    ModuleIndicatorStatusView view(disk, QSize(60, 22));
    ModuleIndicatorPresentation three;
    three.textRows = {{"R 1 KB/s", std::string("arrow.up")}, {"W 2 KB/s", std::nullopt}, {"extra", std::nullopt}};
    // The third row is dropped, and a row without a symbol name hides its symbol widget.
    view.apply(three);
    EXPECT_EQ(view.textRowsView().label(0).text(), "R 1 KB/s");
    EXPECT_EQ(view.textRowsView().label(1).text(), "W 2 KB/s");
    EXPECT_FALSE(view.textRowsView().symbol(0).isHidden());
    EXPECT_TRUE(view.textRowsView().symbol(1).isHidden());

    ModuleIndicatorPresentation one;
    one.textRows = {{"45°", std::nullopt}};
    // The same view now gets a single row. The text of the old second row and the symbol of the
    // old first row must be cleared, or they would linger from the previous presentation.
    view.apply(one);
    EXPECT_EQ(view.textRowsView().label(1).text(), "");
    EXPECT_TRUE(view.textRowsView().symbol(0).isHidden());
}

// A light/dark switch changes the palette of views already on screen; their texts must follow.
TEST(ModuleIndicatorStatusViewTest, TextsFollowAPaletteChangeAfterConstruction) {
    // Nothing is applied, so the view still shows the dash of its fresh state, the text whose
    // colour is searched for below.
    ModuleIndicatorStatusView view(cpuMetrics(), QSize(40, 22));
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    view.setPalette(palette);
    const QImage image = rendered(view);
    bool anyRed = false;
    for (int y = 0; y < image.height() && !anyRed; ++y) {
        for (int x = 0; x < image.width() && !anyRed; ++x) {
            const QColor pixel(image.pixel(x, y));
            // The limits accept pixels that antialiasing has mixed with some of the background,
            // yet reject grey and black ones.
            anyRed = pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120;
        }
    }
    EXPECT_TRUE(anyRed) << "the dash is drawn in the palette's label colour";
}

// Every sample re-applies the presentation; an item whose figures did not move must not repaint
// (each paint of a status item costs an X round trip), and one that moved must.
TEST(ModuleIndicatorStatusViewTest, RepaintsOnlyThePartsWhosePresentationChanged) {
    // Bar, graph and text are all present at the start, so each of them could repaint if the view
    // updated too much.
    ModuleIndicatorPresentation shown = barAndGraph(0.5);
    shown.textRows = {{"12%", std::nullopt}};
    // apply edits a copy of the presentation already shown, so a case differs from it in just the
    // field its lambda touches. The three flags say which parts must then repaint; a part with
    // false must receive no paint event at all.
    struct Case {
        const char* change;
        std::function<void(ModuleIndicatorPresentation&)> apply;
        bool barRepaints, graphRepaints, textRepaints;
    };
    const std::vector<Case> cases{
        {"nothing", [](ModuleIndicatorPresentation&) {}, false, false, false},
        {"the tooltip only", [](ModuleIndicatorPresentation& p) { p.tooltip = "CPU usage: 51%"; }, false, false, false},
        {"the bar", [](ModuleIndicatorPresentation& p) { p.barFraction = 0.75; }, true, false, false},
        {"the graph", [](ModuleIndicatorPresentation& p) { p.graphSamples = {{28, 1.0}, {29, 0.5}}; }, false, true, false},
        {"the text", [](ModuleIndicatorPresentation& p) { p.textRows = {{"13%", std::nullopt}}; }, false, false, true},
    };
    ModuleIndicatorMetrics metrics = cpuMetrics();
    metrics.textWidth = 30;
    for (const auto& c : cases) {
        // A new view for each case keeps one case's changes from counting as a difference in the
        // next.
        ModuleIndicatorStatusView view(metrics, QSize(110, 22));
        useKnownPalette(view);
        view.apply(shown);
        // Widgets that are not shown receive no paint events. Showing the view and processing
        // events first also gets the initial paints over with before the counter is installed.
        view.show();
        QCoreApplication::processEvents();
        auto* text = &view.textRowsView().label(0);
        PaintCounter counter;
        for (QObject* watched : std::initializer_list<QObject*>{&view.barView(), &view.graphView(), text}) {
            watched->installEventFilter(&counter);
        }
        ModuleIndicatorPresentation next = shown;
        c.apply(next);
        view.apply(next);
        // Updates are queued and delivered as paint events here, so the counts mean nothing before
        // this call.
        QCoreApplication::processEvents();
        // Any number of paints above zero counts as a repaint, since this test asks which parts
        // repaint and not how often.
        EXPECT_EQ(counter.paints[&view.barView()] > 0, c.barRepaints) << c.change;
        EXPECT_EQ(counter.paints[&view.graphView()] > 0, c.graphRepaints) << c.change;
        EXPECT_EQ(counter.paints[text] > 0, c.textRepaints) << c.change;
    }
}

TEST(ModuleIndicatorStatusViewTest, UnknownSymbolsAndEmptyLettersDrawNothing) {
    ModuleIndicatorMetrics battery = cpuMetrics();
    battery.symbolWidth = 22;
    battery.labelLetters = {};
    ModuleIndicatorStatusView view(battery, QSize(24, 22));
    useKnownPalette(view);
    ModuleIndicatorPresentation presentation;
    presentation.symbolName = "no.such.symbol";
    presentation.barFraction = 0;
    view.apply(presentation);
    // A name that finds no image still leaves the symbol's widget shown, just empty, so hasImage()
    // and not isHidden() tells whether something can be drawn.
    EXPECT_FALSE(view.symbolView().isHidden());
    EXPECT_FALSE(view.symbolView().hasImage());
    EXPECT_FALSE(anyDarkPixel(rendered(view), QRect(1, 3, 22, 16)));

    // The same view receives a known name next, which shows that the failed lookup before it does
    // not stick.
    presentation.symbolName = "battery.50percent";
    view.apply(presentation);
    EXPECT_TRUE(view.symbolView().hasImage());
    EXPECT_TRUE(anyDarkPixel(rendered(view), QRect(1, 3, 22, 16)));
}

TEST(ModuleIndicatorStatusViewTest, FactoryHandsOverContentAndOutlivesIt) {
    auto factory = moduleStatusViewFactory(cpuMetrics());
    auto handle = factory({46, 22}, false);
    // Values are set while the handle still holds the view; the checks after takeContent show that
    // they reached the widget itself.
    handle->apply(barAndGraph(0.5));
    handle->setToolTip("CPU usage: 50%");
    auto content = handle->takeContent();
    ASSERT_TRUE(content);
    // The widget belongs to the content, so widget and view must not be used once the content is
    // reset below.
    auto* widget = dynamic_cast<platform::views::WidgetContent*>(content.get())->widget();
    auto* view = qobject_cast<ModuleIndicatorStatusView*>(widget);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->presentation().barFraction, 0.5);
    EXPECT_EQ(view->toolTip(), "CPU usage: 50%");
    // The content can be taken once; after that the handle has nothing left to give.
    EXPECT_EQ(handle->takeContent(), nullptr);
    // Destroying the content destroys the view while the handle lives on. The calls that follow
    // must therefore notice that the view is gone and do nothing, and the test passes if they
    // return without a crash.
    content.reset();
    handle->apply(barAndGraph(0.2));  // the view is gone: nothing happens
    handle->setAccessibilityLabel("gone");
}

TEST(ModuleIndicatorStatusViewTest, AnAmbrelSegmentIsAButtonForAssistiveTechnologies) {
    auto factory = moduleStatusViewFactory(cpuMetrics());
    // Runs both values of the factory's second argument, so the comparison with isSegment also
    // requires that an ordinary item does not report the button role.
    for (bool isSegment : {true, false}) {
        auto handle = factory({46, 22}, isSegment);
        handle->setAccessibilityLabel("CPU usage 50 percent");
        // Holding the content keeps the widget alive while its accessible interface is queried. Qt
        // owns that interface, so it is not deleted here.
        auto content = handle->takeContent();
        auto* widget = dynamic_cast<platform::views::WidgetContent*>(content.get())->widget();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role() == QAccessible::Button, isSegment);
        EXPECT_EQ(accessible->text(QAccessible::Name), "CPU usage 50 percent");
    }
}

}  // namespace
}  // namespace pelorix::views

/*
 * Checks that the layers ModuleFillBarView keeps leave its pixels unchanged and that it repaints
 * no more than needed. Backdrop puts the bar over a gradient, renderedAt takes the picture through
 * the widget, and drawnInPlace builds the reference by rendering the backdrop without its child
 * and painting track and fill straight onto it. The first test compares both images for exact
 * equality across scales, fractions and a palette switch; the second shows the window and counts
 * paint events and layer draws for each change of fraction.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/views/ModuleFillBarView.h"
#include "Pelorix/modules/views/StripGeometry.h"
#include "tests/Pelorix/modules/views/PaintCounter.h"

namespace pelorix::views {
namespace {

// A backdrop whose pixels all differ, so that a blend rounding differently from drawing in place
// would show.
class Backdrop final : public QWidget {
public:
    Backdrop() {
        resize(20, 24);
        // The backdrop is the bar's parent and deletes it, so the pointer is good for as long as
        // the backdrop lives.
        bar = new ModuleFillBarView(this);
        bar->setGeometry(7, 2, 5, 20);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::WindowText, QColor(40, 60, 200));
        bar->setPalette(palette);
    }
    ModuleFillBarView* bar;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(250, 30, 90));
        gradient.setColorAt(1, QColor(10, 200, 240));
        painter.fillRect(rect(), gradient);
    }
};

// The image has the widget's size times the scale in pixels, 40 by 48 for the backdrop at 2x, and
// the device pixel ratio lets painting go on in widget coordinates. Flags without DrawChildren
// give the backdrop without its bar.
QImage renderedAt(QWidget& widget, qreal scale,
                  QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren) {
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), flags);
    return image;
}

// The bar as it was drawn before it kept its layers: both rounded frames painted in place.
QImage drawnInPlace(Backdrop& backdrop, qreal scale) {
    const ModuleFillBarView& bar = *backdrop.bar;
    QImage image = renderedAt(backdrop, scale, QWidget::DrawWindowBackground);
    QPainter painter(&image);
    painter.translate(bar.pos());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const platform::Size bounds = layoutSize(bar.size());
    const double radius = fillBarCornerRadius(bounds);
    QColor color = bar.palette().color(QPalette::WindowText);
    color.setAlphaF(0.18f);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(bar.rect()), radius, radius);
    // setAlphaF replaces the alpha and does not multiply it, so the fill is painted at 0.9, not at
    // 0.9 of the track's 0.18.
    color.setAlphaF(0.9f);
    painter.setBrush(color);
    painter.drawRoundedRect(widgetRect(fillBarFillFrame(bounds, bar.fraction()), bar.height()), radius, radius);
    return image;
}

TEST(ModuleFillBarViewTest, KeptLayersGiveThePixelsOfDrawingInPlace) {
    for (const qreal scale : {1.0, 2.0}) {
        Backdrop backdrop;
        backdrop.bar->setFraction(0.5);
        renderedAt(backdrop, scale);  // the first paint keeps the layers for this scale
        for (const double fraction : {0.0, 0.0371, 0.5, 0.500001, 0.73, 0.999, 1.0}) {
            backdrop.bar->setFraction(fraction);
            EXPECT_EQ(renderedAt(backdrop, scale), drawnInPlace(backdrop, scale)) << scale << "x, " << fraction;
        }
        // A palette switch reaches a bar already shown.
        QPalette palette = backdrop.bar->palette();
        palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
        backdrop.bar->setPalette(palette);
        EXPECT_EQ(renderedAt(backdrop, scale), drawnInPlace(backdrop, scale)) << scale << "x, light on dark";
    }
}

// A fraction that keeps the fill's frame costs nothing, not even a layer; one that moves it
// repaints the bar once, from its kept track.
TEST(ModuleFillBarViewTest, RepaintsOnlyWhenTheFillsPixelsChange) {
    Backdrop backdrop;
    backdrop.bar->setFraction(0.5123);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    QCoreApplication::processEvents();
    PaintCounter counter;
    // Installed after the exposure has been processed, so the window's first paints stay out of
    // the counts.
    backdrop.bar->installEventFilter(&counter);
    // The steps run in sequence, each starting from the fraction the one before it left. On a bar
    // 20 points high, 1.0 / 128 / 20 changes the fill's height by 1/128 point, which must repaint,
    // while 0.01 and 0.02 come to 0.2 and 0.4 points, both raised to the 1-point floor, so the
    // second of them leaves the frame as it was.
    struct Step {
        const char* change;
        double fraction;
        int paints;
        int layersDrawn;
    };
    const std::vector<Step> steps{
        {"none", 0.5123, 0, 0},
        {"a billionth", 0.5123 + 1e-9, 0, 0},
        {"one step of the fill's height", 0.5123 + 1.0 / 128 / 20, 1, 1},
        {"a twentieth", 0.5623, 1, 1},
        {"back", 0.5123, 1, 1},
        {"down to the 1-pt floor", 0.01, 1, 1},
        {"still at the floor", 0.02, 0, 0},
    };
    for (const auto& step : steps) {
        counter.reset();
        const int drawnBefore = backdrop.bar->layerDrawCount();
        backdrop.bar->setFraction(step.fraction);
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.total(), step.paints) << step.change;
        EXPECT_EQ(backdrop.bar->layerDrawCount() - drawnBefore, step.layersDrawn) << step.change;
        // Rendering sends paint events to the bar too, so it has to come after the counts are
        // checked; the reset at the top of the loop discards them.
        EXPECT_EQ(renderedAt(backdrop, 1), drawnInPlace(backdrop, 1)) << step.change;
    }
}

}  // namespace
}  // namespace pelorix::views

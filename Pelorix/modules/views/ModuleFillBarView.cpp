#include "Pelorix/modules/views/ModuleFillBarView.h"

#include <QPainter>

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/views/StripGeometry.h"

namespace pelorix::views {

ModuleFillBarView::ModuleFillBarView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModuleFillBarView::setFraction(double fraction) {
    // Every sample sets the fraction; repainting only on a change keeps a still bar from
    // costing a paint (and an X round trip) each tick.
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void ModuleFillBarView::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    const platform::Size bounds = layoutSize(size());
    const double radius = fillBarCornerRadius(bounds);
    QColor label = palette().color(QPalette::WindowText);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    label.setAlphaF(0.18f);
    painter.setBrush(label);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    label.setAlphaF(0.9f);
    painter.setBrush(label);
    painter.drawRoundedRect(widgetRect(fillBarFillFrame(bounds, fraction_), height()), radius, radius);
}

}  // namespace pelorix::views

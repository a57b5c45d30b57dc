#include "Pelorix/modules/views/ModuleMiniGraphView.h"

#include <QPainter>

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/modules/views/StripGeometry.h"

namespace pelorix::views {

ModuleMiniGraphView::ModuleMiniGraphView(int slotCount, QWidget* parent) : QWidget(parent), slotCount_(slotCount) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModuleMiniGraphView::setGraph(std::vector<ModuleHistorySlot> samples,
                                   std::optional<ModuleTwoDirectionGraph> twoDirection) {
    // Every sample sets the graph; an unchanged one (an idle interface, a steady load) is not
    // repainted.
    if (samples == samples_ && twoDirection == twoDirection_) return;
    samples_ = std::move(samples);
    twoDirection_ = std::move(twoDirection);
    update();
}

void ModuleMiniGraphView::setIncreasedContrast(bool increased) {
    if (increased == increasedContrast_) return;
    increasedContrast_ = increased;
    update();
}

void ModuleMiniGraphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (twoDirection_) {
        paintTwoDirections(painter);
    } else {
        paintOneDirection(painter);
    }
}

void ModuleMiniGraphView::paintOneDirection(QPainter& painter) {
    const auto bars = miniGraphBars(layoutSize(size()), slotCount_, samples_);
    if (bars.empty()) return;
    const QColor label = palette().color(QPalette::WindowText);
    painter.setBrush(withOpacity(label, 0.18));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    painter.setBrush(withOpacity(label, 0.9));
    for (const auto& bar : bars) painter.drawRect(widgetRect(bar, height()));
}

void ModuleMiniGraphView::paintTwoDirections(QPainter& painter) {
    if (width() <= 0 || height() <= 0 || slotCount_ <= 0) return;
    const QColor label = palette().color(QPalette::WindowText);
    painter.setBrush(withOpacity(label, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);

    const auto bars = twoDirectionGraphBars(layoutSize(size()), slotCount_, *twoDirection_);
    const double midline = height() - bars.midlineY;
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawLine(QPointF(0, midline), QPointF(width(), midline));
    painter.setPen(Qt::NoPen);

    const bool dark = isDarkAppearance(*this);
    const double opacity = increasedContrast_ ? 1.0 : 0.82;
    painter.setBrush(withOpacity(resolvedColor(twoDirection_->upperColor, dark), opacity));
    for (const auto& bar : bars.upper) painter.drawRect(widgetRect(bar, height()));
    painter.setBrush(withOpacity(resolvedColor(twoDirection_->lowerColor, dark), opacity));
    for (const auto& bar : bars.lower) painter.drawRect(widgetRect(bar, height()));
}

}  // namespace pelorix::views

/*
 * Paints one measurement's recent history as a header, a plot and a caption stacked at fixed
 * heights. The SensorHistoryChart supplies the range text, the spoken summary and the plot
 * geometry for the current size, while this widget chooses colours, fonts and painting order.
 * Replacing the chart refreshes the accessible name and requests a repaint, and the geometry is
 * worked out again at each paint, so a change of width needs no extra step.
 */
#include "Pelorix/sensors/views/SensorHistoryChartView.h"

#include <QPainter>
#include <QPainterPath>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/PaletteColors.h"

namespace pelorix::views {

namespace {

constexpr int headerHeight = 14;
constexpr int spacing = 6;
constexpr int captionHeight = 30;

QFont smallFont(const QFont& base, int pixels) {
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

SensorHistoryChartView::SensorHistoryChartView(SensorHistoryChart chart, QWidget* parent)
    : QWidget(parent), chart_(std::move(chart)) {
    // The parts add up to 14 + 6 + 90 + 6 + 30 = 146 pixels; plotRect() and the caption position
    // rely on the same constants.
    setFixedHeight(headerHeight + spacing + plotHeight + spacing + captionHeight);
    setMinimumWidth(120);
    setAccessibleName(QString::fromStdString(chart_.accessibilitySummary()));
}

void SensorHistoryChartView::setChart(SensorHistoryChart chart) {
    chart_ = std::move(chart);
    // The spoken summary is derived from the chart, so it has to be replaced together with it or
    // assistive tools would read old figures.
    setAccessibleName(QString::fromStdString(chart_.accessibilitySummary()));
    update();
}

QRectF SensorHistoryChartView::plotRect() const { return QRectF(0, headerHeight + spacing, width(), plotHeight); }

void SensorHistoryChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QFont caption2 = smallFont(font(), 11);
    painter.setFont(caption2);
    painter.setPen(secondary);
    const QRectF header(0, 0, width(), headerHeight);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Last 3 minutes"));
    if (auto range = chart_.rangeText()) {
        painter.setFont(withMonospacedDigits(caption2));
        painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(*range));
        painter.setFont(caption2);
    }

    const QRectF plot = plotRect();
    // The geometry is relative to the plot's own corner, so the painter is moved to that corner
    // below. The restore after the dots brings back widget coordinates for the texts.
    const auto geometry = chart_.plot(plot.width(), plot.height());
    const bool dark = isDarkAppearance(*this);
    painter.save();
    painter.translate(plot.topLeft());
    const double h = plot.height();
    const QColor field = resolvedColor(ModulePalette::moduleField(), dark);
    const QColor core = resolvedColor(ModulePalette::moduleCore(), dark);
    const QColor ink = resolvedColor(ModulePalette::moduleInk(), dark);
    for (const auto& run : geometry.runs) {
        QPainterPath line;
        // Each run must hold at least one point, since the first and last are read without a
        // check.
        line.moveTo(run.front().x, run.front().y);
        for (std::size_t i = 1; i < run.size(); ++i) line.lineTo(run[i].x, run[i].y);
        // The fill is a copy of the line closed along the base. Stroking the open original keeps
        // the outline off the sides and the bottom.
        QPainterPath area = line;
        area.lineTo(run.back().x, h - 2);
        area.lineTo(run.front().x, h - 2);
        area.closeSubpath();
        // The gradient spans the whole plot rather than the run, so equal heights have equal tint
        // in separate runs.
        QLinearGradient gradient(0, 0, 0, h - 2);
        gradient.setColorAt(0, withOpacity(field, 0.25));
        gradient.setColorAt(1, withOpacity(field, 0.03));
        painter.fillPath(area, gradient);
        painter.strokePath(line, QPen(core, 1.5));
    }
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    for (const auto& point : geometry.partialPoints) painter.drawEllipse(QRectF(point.x - 2, point.y - 2, 4, 4));
    if (geometry.newestDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(core);
        // The newest dot is drawn after the open circles, so it covers one that falls on the same
        // sample.
        painter.drawEllipse(QRectF(geometry.newestDot->x - 2, geometry.newestDot->y - 2, 4, 4));
    }
    painter.restore();
    if (geometry.runs.empty()) {
        painter.setFont(captionFont(font()));
        painter.setPen(secondary);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No recent readings"));
    }
    painter.setFont(caption2);
    painter.setPen(secondary);
    painter.drawText(QRectF(0, plot.bottom() + spacing, width(), captionHeight), Qt::TextWordWrap | Qt::AlignLeft,
                     QStringLiteral("Gaps indicate unavailable readings. Open circles indicate partial coverage."));
}

}  // namespace pelorix::views

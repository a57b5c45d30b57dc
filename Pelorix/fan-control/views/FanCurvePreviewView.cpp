/*
 * Draws a fan curve as a line chart with axis marks and an optional marker for the current
 * temperature. setCurve() turns the inputs into a model and schedules a repaint, and paintEvent()
 * draws from that model alone. plotRect() sets aside room for the axes and position() maps model
 * values into it, so the curve and the marker share one coordinate system that follows the
 * widget's size.
 */
#include "Pelorix/fan-control/views/FanCurvePreviewView.h"

#include <QPainter>
#include <QPainterPath>

#include "Pelorix/fan-control/views/FanControlStyle.h"

namespace pelorix::views {

namespace {

constexpr int chartHeight = 160;
constexpr double leftAxisWidth = 52;
constexpr double bottomAxisHeight = 34;
constexpr double topMargin = 6;
constexpr double rightMargin = 8;

// Format 'g' drops trailing zeros, so 40 reads "40" and 42.5 reads "42.5".
QString number(double value) {
    return QString::number(value, 'g', 6);
}

}  // namespace

FanCurvePreviewView::FanCurvePreviewView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qText(fanCurvePreviewLabel));
}

void FanCurvePreviewView::setCurve(const FanTemperatureCurve& curve, RPMRange range,
                                   std::optional<double> currentTemperature, const std::string& locale) {
    auto model = FanCurvePreviewModel::make(curve, range, currentTemperature, locale);
    // An equal model means the same picture and the same spoken summary, so frequent calls with
    // unchanged readings cost no repaint.
    if (model == model_) return;
    model_ = std::move(model);
    setAccessibleDescription(QString::fromStdString(model_.accessibilityValue));
    update();
}

// At 320 by 160 this gives a plot 260 wide and 120 high, from (52, 6) to (312, 126). The lower
// bound of 1 keeps the size positive when the widget is narrower than its margins.
QRectF FanCurvePreviewView::plotRect() const {
    return QRectF(leftAxisWidth, topMargin, std::max(1.0, width() - leftAxisWidth - rightMargin),
                  std::max(1.0, height() - topMargin - bottomAxisHeight));
}

// Scales linearly within the model's domain, with y reversed because widget coordinates grow
// downwards. In a 320-wide widget with a domain of 40 to 80, a temperature of 60 lands at x = 52 +
// 0.5 * 260 = 182. The tiny minimum span prevents division by zero when both ends are equal.
// Nothing is clamped: a value outside the domain lands outside the plot.
QPointF FanCurvePreviewView::position(double temperature, double rpm) const {
    auto plot = plotRect();
    double xSpan = std::max(1e-9, model_.upperTemperature - model_.lowerTemperature);
    double ySpan = std::max(1e-9, double(model_.upperRPM - model_.lowerRPM));
    return {plot.left() + (temperature - model_.lowerTemperature) / xSpan * plot.width(),
            plot.bottom() - (rpm - double(model_.lowerRPM)) / ySpan * plot.height()};
}

void FanCurvePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto plot = plotRect();
    QColor text = palette().color(QPalette::WindowText);
    QColor secondary = text;
    secondary.setAlphaF(0.55);
    QColor grid = text;
    grid.setAlphaF(0.15);

    // Grid and axis marks at the domain ends and the middle.
    painter.setFont(fanControlCaptionFont());
    for (double fraction : {0.0, 0.5, 1.0}) {
        double temperature = model_.lowerTemperature + (model_.upperTemperature - model_.lowerTemperature) * fraction;
        double x = plot.left() + plot.width() * fraction;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(secondary);
        painter.drawText(QRectF(x - 30, plot.bottom() + 2, 60, 14), Qt::AlignHCenter | Qt::AlignTop,
                         number(temperature));
        // The label drops any fraction: a range of 1200 to 4501 has its middle at 2850.5 and shows
        // 2850.
        double rpm = double(model_.lowerRPM) + double(model_.upperRPM - model_.lowerRPM) * fraction;
        double y = plot.bottom() - plot.height() * fraction;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(secondary);
        painter.drawText(QRectF(0, y - 7, leftAxisWidth - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(qint64(rpm)));
    }
    painter.drawText(QRectF(plot.left(), height() - 16, plot.width(), 16), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Control Temperature (°C)"));
    painter.save();
    // After the quarter turn the painter's x axis runs up the widget, so the rectangle's width is
    // the plot's height and the title reads from bottom to top. save() and restore() keep the turn
    // away from the curve.
    painter.translate(10, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -8, plot.height(), 16), Qt::AlignCenter, QStringLiteral("Target RPM"));
    painter.restore();

    // A single point gives no segment to draw, so the grid then stands without a curve.
    if (model_.points.size() >= 2) {
        QPainterPath line;
        line.moveTo(position(model_.points.front().temperature, double(model_.points.front().rpm)));
        for (std::size_t index = 1; index < model_.points.size(); ++index) {
            line.lineTo(position(model_.points[index].temperature, double(model_.points[index].rpm)));
        }
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(line);
    }
    if (model_.currentTemperature) {
        QPen rule(secondary, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths; with a width of 1 that is 3 on and 3 off.
        rule.setDashPattern({3, 3});
        rule.setMiterLimit(10);
        painter.setPen(rule);
        // Only x is used, so the speed passed here does not matter.
        double x = position(*model_.currentTemperature, 0).x();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
}

}  // namespace pelorix::views

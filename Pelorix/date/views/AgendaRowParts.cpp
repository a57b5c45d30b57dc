/*
 * Supplies the parts that agenda rows are put together from: scaled fonts, a dimmed text colour,
 * one-line labels, colour marks and the two-line text column. The column joins the others: its
 * style picks the font sizes and the gap, and its time label takes the secondary colour. The label
 * and the mark paint themselves from their current size and state.
 */
#include "Pelorix/date/views/AgendaRowParts.h"
#include "platform/views/DerivedPaletteColor.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pelorix::views {

namespace {
QFont scaled(const QFont& base, double factor, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    // pointSizeF() is -1 for a font sized in pixels; 10 points then stand in, so a factor of 0.9
    // gives 9.
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * factor : 10 * factor);
    font.setWeight(weight);
    return font;
}
}  // namespace

QColor calendarColor(const EventColor& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

QFont headlineFont(const QFont& base) {
    return scaled(base, 1.1, QFont::DemiBold);
}
QFont calloutFont(const QFont& base) {
    return scaled(base, 1.0);
}
QFont captionFont(const QFont& base) {
    return scaled(base, 0.9);
}
QFont caption2Font(const QFont& base) {
    return scaled(base, 0.82);
}

QColor agendaSecondaryTextColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

void useSecondaryText(QWidget& widget) {
    platform::views::deriveColor(widget, QPalette::WindowText, agendaSecondaryTextColor);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Ignored lets a layout make the label narrower than its text, which paintEvent() then cuts;
    // otherwise a long title would widen the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

// The text is cut anew at each paint, so a change of width needs no handling of its own.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), int(alignment()) | Qt::TextSingleLine, shown);
}

CalendarColorMark::CalendarColorMark(const EventColor& color, QSize size, double radius)
    : color_(calendarColor(color)), radius_(radius) {
    setFixedSize(size);
}

void CalendarColorMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

// The column and its labels have no parent yet; the layout the caller adds it to takes them over.
QVBoxLayout* agendaTextColumn(const CalendarViewModel::DayAgendaEvent& event, AgendaTextStyle style) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style == AgendaTextStyle::timed ? 2 : 0);
    auto* title = new ElidedLabel(QString::fromStdString(event.title));
    auto* time = new ElidedLabel(QString::fromStdString(event.timeText));
    title->setFont(style == AgendaTextStyle::timed ? calloutFont(title->font()) : captionFont(title->font()));
    time->setFont(style == AgendaTextStyle::timed ? captionFont(time->font()) : caption2Font(time->font()));
    useSecondaryText(*time);
    column->addWidget(title);
    column->addWidget(time);
    return column;
}

}  // namespace pelorix::views

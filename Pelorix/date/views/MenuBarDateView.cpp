#include "Pelorix/date/views/MenuBarDateView.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace pelorix::views {

namespace {
constexpr int kHorizontalPadding = 6;
}

MenuBarDateLabel::MenuBarDateLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MenuBarDateLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    update();
}

int MenuBarDateLabel::preferredWidth() const {
    return QFontMetrics(font()).horizontalAdvance(text_) + 2 * kHorizontalPadding;
}

void MenuBarDateLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

MenuBarDateView::MenuBarDateView() : label_(new MenuBarDateLabel) {}

MenuBarDateView::~MenuBarDateView() { delete label_.data(); }

QString MenuBarDateView::textFor(const CalendarDay& day) {
    const QDate date(day.year, day.month, day.day);
    return QLocale::system().toString(date, QStringLiteral("ddd d MMM"));
}

void MenuBarDateView::showDay(const CalendarDay& day) {
    if (label_) label_->setText(textFor(day));
}

double MenuBarDateView::preferredWidth() const { return label_ ? label_->preferredWidth() : 0; }

QWidget* MenuBarDateView::widget() const { return label_.data(); }

}  // namespace pelorix::views

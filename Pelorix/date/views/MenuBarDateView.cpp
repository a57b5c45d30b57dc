/*
 * Paints a calendar badge followed by a title and wraps that label as status-item content. A new
 * display replaces the stored day and title and requests a repaint; painting and measuring then
 * read the stored values. The wrapper tracks the label through a guarded pointer, because a parent
 * widget may destroy it first.
 */
#include "Pelorix/date/views/MenuBarDateView.h"

#include <QFontMetrics>
#include <QPainter>

namespace pelorix::views {

MenuBarDateLabel::MenuBarDateLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MenuBarDateLabel::setDisplay(const MenuBarDateDisplay& display) {
    dayNumber_ = QString::fromStdString(display.dayNumber);
    title_ = QString::fromStdString(display.title);
    setAccessibleName(QString::fromStdString(display.accessibilityLabel));
    setAccessibleDescription(CalendarBadgeImageRenderer::accessibilityDescription(dayNumber_));
    update();
}

// Must add up the same parts as paintEvent. With a badge 18 wide and a title 50 wide this gives 12
// + 18 + 4 + 50 = 84; painting starts the title at 28, leaving 6 on the right.
int MenuBarDateLabel::preferredWidth() const {
    return 2 * horizontalPadding + static_cast<int>(badgeRenderer_.imageSize().width()) + badgeSpacing +
           QFontMetrics(font()).horizontalAdvance(title_);
}

void MenuBarDateLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    // A template image: its shape in the bar's text colour.
    QImage badge = badgeRenderer_.image(dayNumber_, devicePixelRatioF());
    {
        QPainter tint(&badge);
        // SourceIn keeps the badge's alpha and replaces its colour. The enclosing block ends this
        // painter before the image is drawn.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), badgeRenderer_.imageSize()), ink);
    }
    const QSizeF badgeSize = badgeRenderer_.imageSize();
    const QPointF badgeOrigin(horizontalPadding, (height() - badgeSize.height()) / 2);
    painter.drawImage(QRectF(badgeOrigin, badgeSize), badge);

    const int textLeft = horizontalPadding + static_cast<int>(badgeSize.width()) + badgeSpacing;
    painter.setPen(ink);
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

MenuBarDateView::MenuBarDateView() : label_(new MenuBarDateLabel) {}

MenuBarDateView::~MenuBarDateView() { delete label_.data(); }

void MenuBarDateView::show(const MenuBarDateDisplay& display) {
    if (label_) label_->setDisplay(display);
}

double MenuBarDateView::preferredWidth() const { return label_ ? label_->preferredWidth() : 0; }

QWidget* MenuBarDateView::widget() const { return label_.data(); }

}  // namespace pelorix::views

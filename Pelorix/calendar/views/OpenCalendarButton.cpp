/*
 * Draws the button by hand and leads mouse and keyboard to the same place: both end in the clicked
 * signal, which the constructor connects to the stored action.
 */
#include "Pelorix/calendar/views/OpenCalendarButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace pelorix::views {

OpenCalendarButton::OpenCalendarButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(side, side);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Open Calendar"));
    setAccessibleName(QStringLiteral("Open Calendar"));
    // performOpen_ is read at the time of the click, so setAction() needs no new connection. Until
    // it is called, the empty default action runs.
    connect(this, &QAbstractButton::clicked, this, [this] { performOpen_(); });
}

void OpenCalendarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (isDown()) {
        ink.setAlphaF(0.6);
    }
    QPen pen(ink, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // A box open at its top right corner, and an arrow leaving through the opening.
    QPainterPath box;
    // The coordinates are fixed for a side of 24 and don't scale with it. The outline stops at
    // (11, 6) and (18, 13), leaving the corner at (18, 6) to the arrow's tip.
    box.moveTo(11, 6);
    box.lineTo(8, 6);
    box.quadTo(6, 6, 6, 8);
    box.lineTo(6, 16);
    box.quadTo(6, 18, 8, 18);
    box.lineTo(16, 18);
    box.quadTo(18, 18, 18, 16);
    box.lineTo(18, 13);
    painter.drawPath(box);
    painter.drawLine(QPointF(11, 13), QPointF(18, 6));
    painter.drawLine(QPointF(13.5, 6), QPointF(18, 6));
    painter.drawLine(QPointF(18, 6), QPointF(18, 10.5));
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1 because half of the 1.5 wide pen, 0.75, falls outside the rectangle and would
        // be clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}

void OpenCalendarButton::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    // Judged by the typed text and not the key code, so Return and a keypad Enter that both type a
    // carriage return count alike.
    const bool isActivationKey =
        text.size() == 1 && (text.front() == QChar(' ') || text.front() == QChar('\r') || text.front() == QChar('\n'));
    if (event->modifiers() & commands) {
        event->ignore();  // a shortcut for someone else, never a click
        return;
    }
    if (!isActivationKey || !isEnabled()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    click();
}

}  // namespace pelorix::views

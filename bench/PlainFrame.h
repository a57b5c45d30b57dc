#pragma once

// The plain 60 Hz yardstick's frame: a line, eight circles and six texts that change with the
// frame number, painted the way any small Qt window would.

#include <QPainter>
#include <QWidget>

namespace pelorix::bench {

inline void paintPlainFrame(QWidget& widget, int frame) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(widget.rect(), widget.palette().window());
    const double shift = frame % 60;
    painter.setPen(QPen(Qt::darkBlue, 1.5));
    painter.drawLine(QPointF(0, 120 - shift), QPointF(320, 60 + shift));
    painter.setPen(Qt::darkGray);
    for (int circle = 0; circle < 8; ++circle) {
        painter.drawEllipse(QPointF(20 + circle * 38, 260), 14 + shift / 10, 14 + shift / 10);
    }
    painter.setPen(widget.palette().color(QPalette::WindowText));
    for (int text = 0; text < 6; ++text) {
        painter.drawText(QPointF(12, 330 + text * 22), QStringLiteral("Process %1  %2 %").arg(text).arg(frame % 100));
    }
}

}  // namespace pelorix::bench

#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace pelorix::testing {

// What a widget and its children paint, over a transparent image and without the window
// background, so that any pixel with alpha is ink the widget drew.
inline QImage renderedInk(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline bool hasInk(const QImage& image, QRect area) {
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

inline bool hasInk(const QImage& image) { return hasInk(image, image.rect()); }

}  // namespace pelorix::testing

#pragma once

#include <QImage>
#include <QString>
#include <functional>

class QPainter;
class QRectF;

namespace pelorix::views {

// A drawing that is the same frame after frame (a symbol, a static layer), drawn once into an
// image and copied afterwards. The image is made again when the key, the scale or the place
// within the device pixel (to an eighth) changes. Painters whose transform is more than a move
// and a scale draw directly.
class KeptDrawing {
public:
    // `draw` paints in the painter's logical coordinates, within `bounds`; the same `key` must
    // mean the same drawing.
    void paint(QPainter& painter, const QRectF& bounds, const QString& key, const std::function<void(QPainter&)>& draw);

    int renderCount() const { return renderCount_; }

private:
    QString key_;
    qreal scale_ = 0;
    int stepX_ = -1;
    int stepY_ = -1;
    QImage image_;
    int renderCount_ = 0;
};

}  // namespace pelorix::views

#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>
#include <utility>
#include <vector>

class QPainter;
class QPointF;

namespace pelorix::views {

// Draws haloed texts (see paintHaloedText) from images kept between frames. A halo is the text
// drawn nine times; a stage that repaints sixty times a second while its texts stand still
// would lay out and draw each of them again every frame. Here each text is drawn once per
// font, colours and position within the device pixel (to an eighth of a pixel, so a text
// moving by fractions of a pixel keeps its place), and later frames copy the image. Painters
// whose transform is more than a move and a scale draw directly.
class HaloedTextCache {
public:
    // How a text and its halo are drawn; paintHaloedText unless a stage draws its halo otherwise.
    using Drawing = void (*)(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
                             const QColor& halo);

    explicit HaloedTextCache(Drawing drawing = nullptr);

    void paint(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
               const QColor& halo);

    std::size_t size() const { return static_cast<std::size_t>(images_.size()); }

private:
    struct Key {
        QString text;
        QString font;
        QRgba64 color;
        QRgba64 halo;
        qreal scale = 1;
        int eighthsX = 0;
        int eighthsY = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    friend size_t qHash(const Key& key, size_t seed);

    struct Entry {
        QImage image;
        QPoint offset;  // of the image's top left from the baseline's device pixel
    };
    Entry render(const QPainter& painter, const Key& key, const QString& text) const;
    const QString& fontKey(const QFont& font);

    Drawing drawing_;
    QHash<Key, Entry> images_;
    std::vector<std::pair<QFont, QString>> fontKeys_;  // the fonts seen lately, and their keys
};

}  // namespace pelorix::views

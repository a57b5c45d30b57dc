#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

namespace pelorix::views {

// A thin vertical bar filled from the bottom to a fraction, over a faint track.
//
// The track and the fill are each kept as a layer of the bar's device pixels, drawn once and
// copied onto the strip: a new fraction that keeps the fill's frame draws nothing, one that moves
// it draws only the fill's layer, and one whose layer comes out the same (a figure that moved by
// less than the rasteriser can show) repaints nothing.
class ModuleFillBarView final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleFillBarView(QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    // Taken as given; the status view clamps it.
    void setFraction(double fraction);

    // How many times a layer was drawn; for tests.
    int layerDrawCount() const { return layerDrawCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a layer's pixels depend on besides its shape.
    struct LayerKey {
        QSize size;
        qreal scale = 0;
        QRgb color = 0;
        friend bool operator==(const LayerKey&, const LayerKey&) = default;
    };
    struct Layer {
        LayerKey key;
        QImage image;
    };

    LayerKey keyFor(qreal scale, QColor color) const;
    void drawLayer(QImage& layer, const LayerKey& key, const QRectF& frame);
    QRectF fillFrame() const;
    double cornerRadius() const;
    QColor trackColor() const;
    QColor fillColor() const;
    void paintDirectly(QPainter& painter) const;

    double fraction_ = 0;
    // The scale of the last paint: a layer drawn ahead of a paint is drawn for it.
    std::optional<qreal> paintedScale_;
    Layer track_;
    Layer fill_;
    // The fill drawn for a new fraction, kept with its buffer while it matches the one shown.
    QImage spareFill_;
    int layerDrawCount_ = 0;
};

}  // namespace pelorix::views

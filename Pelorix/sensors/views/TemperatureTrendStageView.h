#pragma once

#include <QFont>
#include <QHash>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "Pelorix/cpu-gpu/RollingFigure.h"
#include "Pelorix/cpu-gpu/views/FrameTicker.h"
#include "Pelorix/modules/views/HaloedTextCache.h"
#include "Pelorix/modules/views/HeroRibbonImage.h"
#include "Pelorix/modules/views/HeroStagePainter.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/KeptTextAdvances.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"
#include "Pelorix/sensors/SensorsPresentationInputs.h"
#include "Pelorix/sensors/TemperatureTrend.h"

class QPainter;

namespace pelorix::views {

class SensorsVisibilityTracker;

// The hottest-temperature chart of the sensors popover: the live value and title over a fixed
// 0–120 °C plot with its scale, the legend and, on the detail page, a caption. While it is live
// (its page current, really visible, motion allowed and a live reading) each new reading lands
// over three seconds and its number rolls to the new value; otherwise every change is drawn at
// once. One accessibility element.
class TemperatureTrendStageView final : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    static constexpr int chartHeight = 118;

    TemperatureTrendStageView(TemperatureTrend trend, bool active, bool isDetail, QWidget* parent = nullptr,
                              Now now = [] { return std::chrono::system_clock::now(); });

    void setTrend(TemperatureTrend trend);
    void setActive(bool active);
    void setInputs(SensorsPresentationInputs inputs);
    // Reported by the visibility tracker; tests set it directly.
    void setPresentationVisible(bool visible);

    const TemperatureTrend& trend() const { return trend_; }
    const TemperatureTrendCadence& cadence() const { return cadence_; }
    bool isLive() const;
    bool isAnimating() const { return ticker_.isActive(); }
    // The legend and header texts drawn now, for tests and accessibility checks.
    QString titleText() const;
    QStringList legendTexts() const;
    // The texts of the large number drawn now: two while it rolls to a new reading, else one.
    std::vector<RollingFigureLine> currentNumberLines() const { return figure_.linesAt(now()); }
    // The canvas rectangle inside the widget.
    QRectF canvasRect() const;
    // One frame of the chart into a canvas of the given size (origin at the canvas's top left).
    void drawCanvas(QPainter& painter, QSizeF size, const std::optional<TemperatureTrendScene::Standing>& standing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

signals:
    void clicked();

private:
    std::chrono::system_clock::time_point now() const;
    void liveMayHaveChanged(bool wasLive);
    bool showsPartial() const;
    bool showsOffScale() const;
    bool isMoving() const;
    void paintHeader(QPainter& painter, const QRectF& chart);
    void paintLegend(QPainter& painter, const QRectF& row);
    // The fonts a frame draws with, made once per widget font: looking them up and checking
    // their digits costs more than drawing a frame's kept texts.
    struct FrameFonts {
        QFont base;
        QFont small;
        QFont smallDigits;
        QFont number;
        QFont unit;
        double numberAscent = 0;
        double numberHeight = 0;
        double smallHeight = 0;
        double scaleWidth = 0;
    };
    const FrameFonts& frameFonts() const;
    double numberAdvance(const QString& number);

    Now now_;
    TemperatureTrend trend_;
    bool active_;
    bool isDetail_;
    bool visible_ = false;
    SensorsPresentationInputs inputs_;
    TemperatureTrendCadence cadence_;
    RollingFigure figure_;
    SensorsVisibilityTracker* tracker_ = nullptr;
    // Landing frames are drawn on this thread from kept memory and images, so none wakes Qt's
    // painting threads: one kept ribbon per run of readings between gaps.
    std::vector<HeroRibbonImage> ribbonImages_;
    HaloedTextCache outlinedTexts_{&paintOutlinedText};
    KeptDrawing symbol_;
    KeptDrawing floor_;
    KeptDrawing edgeLine_;
    KeptDrawing peakLine_;
    mutable std::optional<FrameFonts> frameFonts_;
    KeptTextAdvances numberAdvances_;
    ShapeRasteriser shapes_;
    // Only the chart moves; the legend and caption below it stand still.
    FrameTicker ticker_{*this, [this] { return isMoving(); }, [this] { return QRect(0, 0, width(), chartHeight); }};
};

}  // namespace pelorix::views

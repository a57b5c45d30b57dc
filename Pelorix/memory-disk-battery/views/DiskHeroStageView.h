#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

#include "Pelorix/cpu-gpu/RollingFigure.h"
#include "Pelorix/cpu-gpu/views/FrameTicker.h"
#include "Pelorix/memory-disk-battery/DiskHero.h"
#include "Pelorix/modules/views/HaloedTextCache.h"
#include "Pelorix/modules/views/HeroFigureFonts.h"
#include "Pelorix/modules/views/HeroRibbonImage.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"

class QColor;
class QPainter;

namespace pelorix::views {

// The disk popover's animated band, 150 high: reading above the seam and writing below it, each
// with its current rate at the top left, and the guidance while there is no rate. It keeps its
// own landing record and rate figures that roll to each new text, and animates only while
// visible, moving and reduce motion is off.
class DiskHeroStageView final : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    explicit DiskHeroStageView(
        DiskHeroPresentation presentation, QWidget* parent = nullptr,
        Now now = [] { return std::chrono::system_clock::now(); });

    // Lands the change when the presentation differs from what is shown.
    void setPresentation(DiskHeroPresentation presentation);
    void setReduceMotion(bool reduceMotion);

    const DiskHeroPresentation& presentation() const { return presentation_; }
    const DiskHeroCadence& cadence() const { return cadence_; }
    bool isAnimating() const { return ticker_.isActive(); }
    DiskHeroScene currentScene() const;
    // The texts of the read and write rates drawn now: two while a rate rolls to a new text.
    std::vector<RollingFigureLine> currentReadLines() const { return readFigure_.linesAt(now_()); }
    std::vector<RollingFigureLine> currentWriteLines() const { return writeFigure_.linesAt(now_()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLabel(QPainter& painter, double top, const DiskHeroPresentation::Direction& direction,
                    const RollingFigure& figure, const char* symbol, KeptDrawing& keptSymbol, const QColor& ink);
    bool isMoving() const;

    Now now_;
    DiskHeroPresentation presentation_;
    DiskHeroCadence cadence_;
    RollingFigure readFigure_;
    RollingFigure writeFigure_;
    bool reduceMotion_ = false;
    // Landing frames are drawn on this thread from kept memory and images, so none wakes Qt's
    // painting threads.
    HeroRibbonImage readRibbon_;
    HeroRibbonImage writeRibbon_;
    HaloedTextCache haloedTexts_;
    KeptDrawing readSymbol_;
    KeptDrawing writeSymbol_;
    KeptDrawing seam_;
    KeptDrawing edge_;
    HeroFigureFonts figureFonts_{22, 11};  // the rates' figures and units
    ShapeRasteriser shapes_;
    FrameTicker ticker_{*this, [this] { return isMoving(); }};
};

}  // namespace pelorix::views

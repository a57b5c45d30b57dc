#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

#include "Pelorix/cpu-gpu/views/FrameTicker.h"
#include "Pelorix/modules/views/HaloedTextCache.h"
#include "Pelorix/modules/views/HeroFigureFonts.h"
#include "Pelorix/modules/views/HeroRibbonImage.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"
#include "Pelorix/network/NetworkHero.h"

namespace pelorix::views {

// The network popover's animated chart: the download ribbon above the seam, the upload ribbon
// below it, the two current rates at the top-left of their halves and the guidance under the
// middle. It keeps its own cadence; with reduce motion it draws one still picture per change.
class NetworkHeroStageView final : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    explicit NetworkHeroStageView(NetworkHeroPresentation presentation, QWidget* parent = nullptr,
                                  Now now = [] { return std::chrono::system_clock::now(); });

    // Lands the change when the presentation differs from the one shown.
    void setPresentation(NetworkHeroPresentation presentation);
    void setReduceMotion(bool reduceMotion);

    const NetworkHeroPresentation& presentation() const { return presentation_; }
    const NetworkHeroCadence& cadence() const { return cadence_; }
    NetworkHeroScene currentScene() const;
    bool isAnimating() const { return ticker_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintRate(class QPainter& painter, const NetworkHeroPresentation::Direction& direction, bool download,
                   double top, bool dark);

    Now now_;
    NetworkHeroPresentation presentation_;
    NetworkHeroCadence cadence_;
    bool reduceMotion_ = false;
    // The ripple moves the ribbons every frame; they and the texts are drawn on this thread from
    // kept memory and images, so no frame wakes Qt's painting threads.
    HeroRibbonImage downloadRibbon_;
    HeroRibbonImage uploadRibbon_;
    HaloedTextCache haloedTexts_;
    KeptDrawing downloadSymbol_;
    KeptDrawing uploadSymbol_;
    KeptDrawing seam_;
    KeptDrawing edgeLine_;
    HeroFigureFonts rateFonts_{22, 10};
    ShapeRasteriser shapes_;
    // The ripple at low levels never settles: the chart moves for as long as it is shown.
    FrameTicker ticker_{*this, [this] { return !reduceMotion_; }};
};

}  // namespace pelorix::views

#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "Pelorix/cpu-gpu/RollingFigure.h"
#include "Pelorix/cpu-gpu/UsageHeroStage.h"
#include "Pelorix/cpu-gpu/views/FrameTicker.h"
#include "Pelorix/modules/views/HaloedTextCache.h"
#include "Pelorix/modules/views/HeroFigureFonts.h"
#include "Pelorix/modules/views/HeroRibbonImage.h"
#include "Pelorix/modules/views/KeptDrawing.h"
#include "Pelorix/modules/views/ShapeRasteriser.h"

namespace pelorix::views {

// The animated band at the top of the processor and graphics popovers: the history ribbon, the
// large current figure and, while nothing is measured, the guidance. It keeps its own landing
// record and rolling figure, and animates only while it is visible and reduce motion is off.
class UsageHeroStageView final : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    explicit UsageHeroStageView(UsageHeroContent content, QWidget* parent = nullptr,
                                Now now = [] { return std::chrono::system_clock::now(); });

    // Lands the change when the content differs from what is shown.
    void setContent(UsageHeroContent content);
    void setReduceMotion(bool reduceMotion);

    const UsageHeroContent& content() const { return content_; }
    const UsageHeroCadence& cadence() const { return cadence_; }
    bool isAnimating() const { return ticker_.isActive(); }
    // The scene of the frame drawn now.
    UsageHeroScene currentScene() const;
    // The texts of the large figure drawn now: two while it rolls to a new value, else one.
    std::vector<RollingFigureLine> currentFigureLines() const { return figure_.linesAt(now_()); }
    // How often the ribbon was rasterised: once per frame that moved it, never for a still one.
    int ribbonRenderCount() const { return ribbonImage_.renderCount(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintHeader(class QPainter& painter, bool dark);
    void paintFigure(class QPainter& painter, const QPointF& baseline, const QColor& ink, const QColor& shadow);
    bool isMoving() const;

    Now now_;
    UsageHeroContent content_;
    UsageHeroCadence cadence_;
    RollingFigure figure_;
    bool reduceMotion_ = false;
    // Drawing sixty frames a second stays cheap: texts and the ribbon come from kept images.
    HaloedTextCache haloedTexts_;
    HeroRibbonImage ribbonImage_;
    KeptDrawing symbol_;
    KeptDrawing nowLine_;
    KeptDrawing floor_;
    HeroFigureFonts figureFonts_{28, 11};
    ShapeRasteriser shapes_;
    FrameTicker ticker_{*this, [this] { return isMoving(); }};
};

}  // namespace pelorix::views

/*
 * Paints the disk popover's band from a scene computed afresh for each frame. setPresentation()
 * records a landing and starts the rate figures rolling; currentScene() then combines the
 * presentation, the widget's size and the time since that landing. paintEvent() draws the ribbons
 * first, then the guide lines, and the labels and guidance on top. The ticker is given isMoving()
 * as its test, so the state that isMoving() reads is updated before each refresh.
 */
#include "Pelorix/memory-disk-battery/views/DiskHeroStageView.h"

#include <QPainter>
#include <QPainterPath>

#include "Pelorix/cpu-gpu/views/RollingFigurePainting.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/HeroStagePainter.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbols.h"
#include "Pelorix/modules/views/PaletteColors.h"

namespace pelorix::views {

namespace {

constexpr double leadingEdgeMargin = 12;
constexpr double labelLeadingInset = 13;
constexpr double labelTopInset = 14;
constexpr double guidanceOffset = 20;

// A name missing from the palette falls back to the module ink, so painting always has a colour.
PaletteColor named(const char* name) {
    return namedPaletteColor(name).value_or(ModulePalette::moduleInk());
}

}  // namespace

// The figures read the member presentation_, because the parameter has already been moved from.
// The cadence likewise needs now_ to be initialised first, which the declaration order ensures.
DiskHeroStageView::DiskHeroStageView(DiskHeroPresentation presentation, QWidget* parent, Now now)
    : QWidget(parent),
      now_(std::move(now)),
      presentation_(std::move(presentation)),
      cadence_(DiskHeroCadence::startingAt(now_())),
      readFigure_(RollingFigure::showing(presentation_.read.rateValueText)),
      writeFigure_(RollingFigure::showing(presentation_.write.rateValueText)) {
    setFixedHeight(static_cast<int>(DiskHeroPresentation::stageHeight));
    setAccessibleName(QString::fromStdString(presentation_.accessibilityLabel));
}

// An equal presentation returns before land(), so repeating the same measurement does not restart
// the landing.
void DiskHeroStageView::setPresentation(DiskHeroPresentation presentation) {
    if (presentation == presentation_) return;
    const auto now = now_();
    // land() receives the standing being left, and the figures below compare old rates with new
    // ones, so all three run before presentation_ is replaced. They share one time.
    cadence_.land(presentation.state == presentation_.state, presentation_.standing(), now);
    // Each rate rolls the way it moved; a rate that appears or goes simply changes.
    readFigure_ = readFigure_.changedTo(presentation.read.rateValueText, presentation_.read.rateBytesPerSecond,
                                        presentation.read.rateBytesPerSecond, !reduceMotion_, now);
    writeFigure_ = writeFigure_.changedTo(presentation.write.rateValueText, presentation_.write.rateBytesPerSecond,
                                          presentation.write.rateBytesPerSecond, !reduceMotion_, now);
    presentation_ = std::move(presentation);
    setAccessibleName(QString::fromStdString(presentation_.accessibilityLabel));
    ticker_.refresh();
    update();
}

// The landing record is left alone, since currentScene() ignores it under reduce motion. If reduce
// motion is turned off again within a second of a landing, the rest of that landing plays.
void DiskHeroStageView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (reduceMotion_) {
        readFigure_ = readFigure_.settled();
        writeFigure_ = writeFigure_.settled();
    }
    ticker_.refresh();
    update();
}

bool DiskHeroStageView::isMoving() const {
    if (reduceMotion_) return false;
    const auto now = now_();
    // A landing counts as moving for one second: at 0.4 seconds frames are still wanted, while
    // from 1 second on only a rolling figure keeps them coming.
    return cadence_.secondsSinceLanding(now) < 1 || !readFigure_.isSettled(now) || !writeFigure_.isSettled(now);
}

// Under reduce motion the scene is made without any motion, rather than with a landing that has
// finished.
DiskHeroScene DiskHeroStageView::currentScene() const {
    std::optional<DiskHeroMotion> motion;
    if (!reduceMotion_)
        motion = DiskHeroMotion{cadence_.landing.previousStanding, cadence_.secondsSinceLanding(now_())};
    return DiskHeroScene::make(presentation_, {static_cast<double>(width()), static_cast<double>(height())}, motion);
}

void DiskHeroStageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    const DiskHeroScene scene = currentScene();
    HeroStagePainter stagePainter;
    stagePainter.colorScheme = dark ? HeroColorScheme::dark : HeroColorScheme::light;
    // A direction that has no ribbon in the scene is skipped here, but its label is still painted
    // below.
    if (scene.read) {
        readRibbon_.paint(painter, size(), stagePainter, *scene.read, named("diskReadInk"), named("diskReadCore"),
                          named("diskReadField"), true);
    }
    if (scene.write) {
        writeRibbon_.paint(painter, size(), stagePainter, *scene.write, named("diskWriteInk"), named("diskWriteCore"),
                           named("diskWriteField"), true);
    }
    // The seam and the leading edge stand still while the ribbons land: each is rasterised once
    // and copied (a line across a hundred rows is enough for Qt to hand it to its thread pool).
    const QPen guide(heroSeparatorShading(palette()), 1);
    // The key holds what changes the look of the lines: the colour, which follows the palette, and
    // the position of the edge, which ends the seam.
    const QString guideKey = guide.color().name(QColor::HexArgb) + QString::number(scene.leadingEdgeX);
    // The area reaches 2 above and below the seam and 1 past both ends, so the antialiased line is
    // not cut off.
    seam_.paint(painter, QRectF(-1, scene.seamY - 2, scene.leadingEdgeX + 2, 4), guideKey, [&](QPainter& target) {
        target.setPen(guide);
        target.drawLine(QPointF(0, scene.seamY), QPointF(scene.leadingEdgeX, scene.seamY));
    });
    // The seam is drawn in every state, the edge only for a measured one. Its key adds the height
    // because the line runs from 12 to height - 12, for example 12 to 138 at a height of 150.
    if (presentation_.state == DiskHeroPresentation::State::measured) {
        edge_.paint(painter, QRectF(scene.leadingEdgeX - 2, 0, 4, height()), guideKey + QString::number(height()),
                    [&](QPainter& target) {
                        QPainterPath edge(QPointF(scene.leadingEdgeX, leadingEdgeMargin));
                        edge.lineTo(QPointF(scene.leadingEdgeX, height() - leadingEdgeMargin));
                        shapes_.stroke(target, edge, guide);
                    });
    }
    // Both labels use the same layout: the read label measures from the top of the band, the write
    // label from the seam. Each symbol has its own kept drawing, since the key passed for it holds
    // only the ink.
    paintLabel(painter, 0, presentation_.read, readFigure_, "arrow.down", readSymbol_,
               resolvedColor(named("diskReadInk"), dark));
    paintLabel(painter, scene.seamY, presentation_.write, writeFigure_, "arrow.up", writeSymbol_,
               resolvedColor(named("diskWriteInk"), dark));
    if (presentation_.guidance) {
        painter.setFont(captionFont(font()));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // Centring in a rectangle moved down by 20 puts the text 20 below the middle, at 95 in a
        // band 150 high.
        painter.drawText(rect().translated(0, static_cast<int>(guidanceOffset)), Qt::AlignCenter,
                         QString::fromStdString(*presentation_.guidance));
    }
}

void DiskHeroStageView::paintLabel(QPainter& painter, double top, const DiskHeroPresentation::Direction& direction,
                                   const RollingFigure& figure, const char* symbol, KeptDrawing& keptSymbol,
                                   const QColor& ink) {
    const QColor shadow = palette().color(QPalette::Window);
    const auto& fonts = figureFonts_.of(font());
    const double baseline = top + labelTopInset + fonts.valueAscent;
    double x = labelLeadingInset;
    const double symbolSize = 11;
    // The box stands on the text's baseline, so the arrow lines up with the foot of the digits.
    const QRectF box(x, baseline - symbolSize, symbolSize, symbolSize);
    // Room for the strokes' round caps beyond the box.
    keptSymbol.paint(painter, box.adjusted(-2, -2, 2, 2), ink.name(QColor::HexArgb),
                     [&](QPainter& target) { paintModuleSymbol(target, symbol, box, ink, true); });
    // The figure starts at 13 + 11 + 4 = 28.
    x += symbolSize + 4;
    painter.setFont(fonts.value);
    paintRollingFigure(
        painter, figure.linesAt(now_()), QPointF(x, baseline), width(), fonts.valueAscent, fonts.valueHeight,
        [&](const QPointF& at, const QString& text) { haloedTexts_.paint(painter, at, text, ink, shadow); });
    // The width of the new rate text places the unit, so the unit does not shift while the digits
    // roll.
    x += figureFonts_.valueAdvance(QString::fromStdString(direction.rateValueText)) + 4;
    // An empty unit is skipped, leaving the value alone.
    if (!direction.rateUnitText.empty()) {
        painter.setFont(fonts.unit);
        haloedTexts_.paint(painter, QPointF(x, baseline), QString::fromStdString(direction.rateUnitText),
                           withOpacity(ink, 0.6), shadow);
    }
}

}  // namespace pelorix::views

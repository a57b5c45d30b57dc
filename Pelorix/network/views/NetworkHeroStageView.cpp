/*
 * Draws the chart from the presentation last set, a cadence that carries one presentation over to
 * the next, and the reduce-motion flag. A changed presentation is landed in the cadence and a
 * repaint requested. Each paint then turns presentation, widget size and current time into one
 * scene and draws the ribbons, guide lines, rates and guidance from it, in that order, so later
 * parts lie over earlier ones. Parts that stand still between frames go through kept drawings,
 * keyed by the colour and, for the guide lines, the position they were drawn with.
 */
#include "Pelorix/network/views/NetworkHeroStageView.h"

#include <QPainter>
#include <QPainterPath>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/HeroStagePainter.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbols.h"
#include "Pelorix/modules/views/PaletteColors.h"

namespace pelorix::views {

// The initialisers run in the order the members are declared, so now_ has to stay ahead of
// cadence_, which calls it here. An empty function would throw at this point.
NetworkHeroStageView::NetworkHeroStageView(NetworkHeroPresentation presentation, QWidget* parent, Now now)
    : QWidget(parent), now_(std::move(now)), presentation_(std::move(presentation)),
      cadence_(NetworkHeroCadence::startingAt(now_())) {
    setFixedHeight(static_cast<int>(NetworkHeroMetrics::stageHeight));
    setAccessibleName(QString::fromStdString(presentation_.accessibilityLabel));
}

void NetworkHeroStageView::setPresentation(NetworkHeroPresentation presentation) {
    // An equal presentation must not land again, so repeated identical states leave the running
    // motion alone.
    if (presentation == presentation_) return;
    // Landing needs both the old and the new presentation, so it comes before the assignment
    // below, which overwrites one and moves from the other.
    cadence_.land(presentation_, presentation, now_());
    presentation_ = std::move(presentation);
    setAccessibleName(QString::fromStdString(presentation_.accessibilityLabel));
    ticker_.refresh();
    update();
}

void NetworkHeroStageView::setReduceMotion(bool reduceMotion) {
    // The flag is set before the refresh because the ticker's condition reads it.
    reduceMotion_ = reduceMotion;
    ticker_.refresh();
    update();
}

// The scene depends on the clock, so two calls can give different pictures. With reduce motion no
// motion is passed, and the scene follows from presentation and size alone.
NetworkHeroScene NetworkHeroStageView::currentScene() const {
    std::optional<NetworkHeroMotion> motion;
    if (!reduceMotion_) motion = NetworkHeroMotion::at(cadence_, now_());
    return NetworkHeroScene::make(presentation_, {static_cast<double>(width()), static_cast<double>(height())}, motion);
}

void NetworkHeroStageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    // Taken once per paint, so both ribbons, the seam and the rates belong to the same instant.
    const NetworkHeroScene scene = currentScene();
    HeroStagePainter stagePainter;
    stagePainter.colorScheme = dark ? HeroColorScheme::dark : HeroColorScheme::light;
    if (scene.download) {
        downloadRibbon_.paint(painter, size(), stagePainter, *scene.download, DirectionPalette::downloadInk(),
                              DirectionPalette::downloadCore(), DirectionPalette::downloadField(), true);
    }
    if (scene.upload) {
        uploadRibbon_.paint(painter, size(), stagePainter, *scene.upload, DirectionPalette::uploadInk(),
                            DirectionPalette::uploadCore(), DirectionPalette::uploadField(), true);
    }
    // The seam and the leading edge stand still while the ribbons ripple: drawn once, then copied.
    const QPen guide(heroSeparatorShading(palette()), 1);
    const QString guideKey = guide.color().name(QColor::HexArgb) + QString::number(scene.leadingEdgeX);
    // The area reaches past the line on every side to hold the pen's width: with the leading edge
    // at 200 it runs from -1 to 201 across, and from 2 above the seam to 2 below it.
    seam_.paint(painter, QRectF(-1, scene.seamY - 2, scene.leadingEdgeX + 2, 4), guideKey, [&](QPainter& target) {
        target.setPen(guide);
        target.drawLine(QPointF(0, scene.seamY), QPointF(scene.leadingEdgeX, scene.seamY));
    });
    using State = NetworkHeroPresentation::State;
    if (presentation_.state == State::noMeasuredInterface || presentation_.state == State::measured) {
        // A line across a hundred rows is enough for Qt to hand it to its thread pool.
        edgeLine_.paint(painter, QRectF(scene.leadingEdgeX - 2, 0, 4, height()), guideKey + QString::number(height()),
                        [&](QPainter& target) {
                            QPainterPath edge(QPointF(scene.leadingEdgeX, NetworkHeroMetrics::leadingEdgeLineInset));
                            edge.lineTo(QPointF(scene.leadingEdgeX, height() - NetworkHeroMetrics::leadingEdgeLineInset));
                            shapes_.stroke(target, edge, guide);
                        });
    }
    paintRate(painter, presentation_.download, true, 0, dark);
    paintRate(painter, presentation_.upload, false, scene.seamY, dark);
    if (presentation_.guidance) {
        painter.setFont(captionFont(font()));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // The whole rectangle is shifted and the text centred in it, so the text sits at the
        // view's centre moved by the offset.
        const QRectF below = rect().translated(0, NetworkHeroMetrics::guidanceOffset);
        painter.drawText(below, Qt::AlignCenter, QString::fromStdString(*presentation_.guidance));
    }
}

void NetworkHeroStageView::paintRate(QPainter& painter, const NetworkHeroPresentation::Direction& direction,
                                     bool download, double top, bool dark) {
    const QColor ink = resolvedColor(download ? DirectionPalette::downloadInk() : DirectionPalette::uploadInk(), dark);
    const QColor shadow = palette().color(QPalette::Window);
    const auto& fonts = rateFonts_.of(font());
    // The top is 0 for the download half and the seam for the upload half, so both rates sit
    // equally far below the upper edge of their half.
    const double baseline = top + NetworkHeroMetrics::rateTopPadding + fonts.valueAscent;
    double x = NetworkHeroMetrics::rateLeadingPadding;

    const double symbolSize = 10;
    const char* symbol = download ? "arrow.down" : "arrow.up";
    // The symbol stands on the text's baseline and rises 10 above it. The value starts 14 to the
    // right of the symbol's left edge: 10 for the symbol and 4 for the gap.
    const QRectF box(x, baseline - symbolSize, symbolSize * moduleSymbolAspectRatio("arrow.up"), symbolSize);
    // Room for the strokes' round caps beyond the box.
    (download ? downloadSymbol_ : uploadSymbol_)
        .paint(painter, box.adjusted(-2, -2, 2, 2), ink.name(QColor::HexArgb),
               [&](QPainter& target) { paintModuleSymbol(target, symbol, box, ink, true); });
    x += symbolSize + 4;
    painter.setFont(fonts.value);
    const QString value = QString::fromStdString(direction.rateValueText);
    haloedTexts_.paint(painter, QPointF(x, baseline), value, ink, shadow);
    // The unit starts where the value ends, so it moves as the value gains or loses digits.
    x += rateFonts_.valueAdvance(value) + 4;
    if (!direction.rateUnitText.empty()) {
        painter.setFont(fonts.unit);
        QColor secondary = ink;
        secondary.setAlphaF(0.6);
        haloedTexts_.paint(painter, QPointF(x, baseline), QString::fromStdString(direction.rateUnitText), secondary,
                           shadow);
    }
}

}  // namespace pelorix::views

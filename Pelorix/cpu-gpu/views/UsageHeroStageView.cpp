#include "Pelorix/cpu-gpu/views/UsageHeroStageView.h"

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

// The caption's line starts a point under the figure's.
double captionBaseline(double figureBaseline, const HeroFigureFonts::Fonts& fonts) {
    return figureBaseline + fonts.valueDescent + 1 + fonts.captionAscent;
}

}  // namespace

UsageHeroStageView::UsageHeroStageView(UsageHeroContent content, QWidget* parent, Now now)
    : QWidget(parent), now_(std::move(now)), content_(std::move(content)),
      cadence_(UsageHeroCadence::startingAt(now_(), content_.layout.landingSeconds)),
      figure_(RollingFigure::showing(content_.valueText)) {
    setFixedHeight(static_cast<int>(content_.layout.stageHeight));
    setAccessibleName(QString::fromStdString(content_.accessibilityLabel));
}

void UsageHeroStageView::setContent(UsageHeroContent content) {
    if (content == content_) return;
    const auto now = now_();
    cadence_.land(content.stateTag == content_.stateTag, content_.target(), now);
    figure_ = figure_.changedTo(content.valueText, content_.fraction, content.fraction, !reduceMotion_, now);
    content_ = std::move(content);
    setAccessibleName(QString::fromStdString(content_.accessibilityLabel));
    ticker_.refresh();
    update();
}

void UsageHeroStageView::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (reduceMotion_) figure_ = figure_.settled();
    ticker_.refresh();
    update();
}

// Only a landing or a rolling figure moves; a settled stage draws the same frame again.
bool UsageHeroStageView::isMoving() const {
    if (reduceMotion_) return false;
    const auto now = now_();
    return cadence_.isLanding(now) || !figure_.isSettled(now);
}

UsageHeroScene UsageHeroStageView::currentScene() const {
    std::optional<UsageHeroSceneLanding> landing;
    if (!reduceMotion_) landing = UsageHeroSceneLanding{cadence_.landing.previousStanding, cadence_.landingProgress(now_())};
    return UsageHeroScene::make(content_.fraction, content_.peakFraction, content_.historySlots,
                                {static_cast<double>(width()), static_cast<double>(height())}, landing);
}

void UsageHeroStageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    const UsageHeroScene scene = currentScene();
    HeroStagePainter stagePainter;
    stagePainter.colorScheme = dark ? HeroColorScheme::dark : HeroColorScheme::light;
    if (scene.ribbon) {
        ribbonImage_.paint(painter, size(), stagePainter, *scene.ribbon, ModulePalette::moduleInk(),
                           ModulePalette::moduleCore(), ModulePalette::moduleField(), true);
    }
    const QPen guide(heroSeparatorShading(palette()), 1);
    // The floor stands still while the ribbon lands.
    floor_.paint(painter, QRectF(-1, scene.floorY - 2, scene.leadingEdgeX + 2, 4),
                 guide.color().name(QColor::HexArgb) + QString::number(scene.leadingEdgeX), [&](QPainter& target) {
                     target.setPen(guide);
                     target.drawLine(QPointF(0, scene.floorY), QPointF(scene.leadingEdgeX, scene.floorY));
                 });
    if (content_.measured) {
        // A line across a hundred rows is enough for Qt to hand it to its thread pool. It stands
        // still while the ribbon lands, so it is rasterised once and copied.
        const QRectF line(scene.leadingEdgeX - 2, 0, 4, height());
        nowLine_.paint(painter, line, guide.color().name(QColor::HexArgb) + QString::number(height()),
                       [&](QPainter& target) {
                           QPainterPath now(QPointF(scene.leadingEdgeX, UsageHeroMetrics::nowLineInset));
                           now.lineTo(QPointF(scene.leadingEdgeX, height() - UsageHeroMetrics::nowLineInset));
                           shapes_.stroke(target, now, guide);
                       });
    }
    paintHeader(painter, dark);
    if (content_.guidance) {
        painter.setFont(captionFont(font()));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QRectF below = rect().translated(0, content_.layout.guidanceOffset);
        painter.drawText(below, Qt::AlignCenter, QString::fromStdString(*content_.guidance));
    }
}

void UsageHeroStageView::paintFigure(QPainter& painter, const QPointF& baseline, const QColor& ink,
                                     const QColor& shadow) {
    const auto& fonts = figureFonts_.of(font());
    // The memory stage's caption sits right under the figure: the roll stays off it.
    std::optional<double> captionTop;
    if (!content_.captionText.empty()) captionTop = captionBaseline(baseline.y(), fonts) - fonts.captionAscent;
    paintRollingFigure(
        painter, figure_.linesAt(now_()), baseline, width(), fonts.valueAscent, fonts.valueHeight,
        [&](const QPointF& at, const QString& text) { haloedTexts_.paint(painter, at, text, ink, shadow); },
        captionTop);
}

void UsageHeroStageView::paintHeader(QPainter& painter, bool dark) {
    const QColor ink = resolvedColor(ModulePalette::moduleInk(), dark);
    const QColor shadow = palette().color(QPalette::Window);
    const auto& fonts = figureFonts_.of(font());
    const double baseline = UsageHeroMetrics::headerTopInset + fonts.valueAscent;
    double x = UsageHeroMetrics::headerLeadingInset;

    const double symbolSize = 14;
    if (isKnownModuleSymbol(content_.symbolName)) {
        const QRectF box(x, baseline - symbolSize, symbolSize, symbolSize);
        // Room for the strokes' round caps beyond the box.
        symbol_.paint(painter, box.adjusted(-2, -2, 2, 2),
                      QString::fromStdString(content_.symbolName) + ink.name(QColor::HexArgb), [&](QPainter& target) {
                          paintModuleSymbol(target, content_.symbolName, box, ink, true);
                      });
        x += symbolSize + UsageHeroMetrics::headerSpacing;
    }
    painter.setFont(fonts.value);
    paintFigure(painter, QPointF(x, baseline), ink, shadow);
    x += figureFonts_.valueAdvance(QString::fromStdString(figure_.text)) + UsageHeroMetrics::headerSpacing;

    if (!content_.unitText.empty()) {
        painter.setFont(fonts.unit);
        QColor secondary = ink;
        secondary.setAlphaF(0.6);
        haloedTexts_.paint(painter, QPointF(x, baseline), QString::fromStdString(content_.unitText), secondary,
                           shadow);
    }
    if (!content_.captionText.empty()) {
        painter.setFont(fonts.caption);
        haloedTexts_.paint(painter, QPointF(UsageHeroMetrics::headerLeadingInset, captionBaseline(baseline, fonts)),
                           QString::fromStdString(content_.captionText), palette().color(QPalette::PlaceholderText),
                           shadow);
    }
}

}  // namespace pelorix::views

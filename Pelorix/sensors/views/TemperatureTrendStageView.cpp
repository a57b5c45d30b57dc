/*
 * Draws a temperature trend as a chart with a large number, a title and a legend, and decides when
 * that picture moves. The setters share one pattern: they note whether the view was live, change
 * the state, then let liveMayHaveChanged restart the cadence, settle the number and refresh the
 * ticker. The ticker asks isMoving and repaints only the chart's rows. On each paint, paintEvent
 * turns the current instant into a standing for drawCanvas, then adds the scale, the header and,
 * if the dirty area reaches that far, the legend.
 */
#include "Pelorix/sensors/views/TemperatureTrendStageView.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Pelorix/cpu-gpu/views/RollingFigurePainting.h"
#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/HeroStagePainter.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbols.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/sensors/SensorNumberText.h"
#include "Pelorix/sensors/SensorsPopoverPresentation.h"
#include "Pelorix/sensors/views/SensorsVisibilityTracker.h"

namespace pelorix::views {

namespace {

const QString detailCaption = QStringLiteral(
    "Gaps indicate unavailable readings. The bar under the chart marks partial coverage. Triangles mark readings above "
    "120 °C.");

// Sized in pixels, not points, because the legend and caption rows have fixed pixel heights.
QFont caption2Font(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The large number of a value text: "47.3" of "47.3 °C".
std::string numberOf(const TemperatureTrend& trend) {
    return SensorsPopoverPresentation::splitValueText(trend.valueText()).first;
}

// The constructor's fixed height and the rectangles in paintEvent are both summed from these, so a
// change here moves the two together.
constexpr int legendHeight = 14;
constexpr int spacing = 6;
constexpr int captionHeight = 30;

}  // namespace

// Members are initialised in the order the header declares them. now_ and trend_ must stay ahead
// of cadence_ and figure_, which are built from them.
TemperatureTrendStageView::TemperatureTrendStageView(TemperatureTrend trend, bool active, bool isDetail,
                                                     QWidget* parent, Now now)
    : QWidget(parent), now_(std::move(now)), trend_(std::move(trend)), active_(active), isDetail_(isDetail),
      cadence_{{now_(), std::nullopt}}, figure_(RollingFigure::showing(numberOf(trend_))) {
    // That is 118 + 6 + 14 = 138 pixels without the caption and 138 + 6 + 30 = 174 with it.
    setFixedHeight(chartHeight + spacing + legendHeight + (isDetail_ ? spacing + captionHeight : 0));
    setMinimumWidth(120);
    if (!isDetail_) setCursor(Qt::PointingHandCursor);
    setAccessibleName(qt(trend_.accessibilitySummary()));
    setObjectName(QStringLiteral("sensors.temperatureTrend"));
    // The tracker is a QObject child of this widget and goes with it. Its first report comes on a
    // later event-loop turn, so the view starts out not live.
    tracker_ = new SensorsVisibilityTracker(*this, [this](bool visible) { setPresentationVisible(visible); });
}

// An instant given in the inputs replaces the clock, so every frame is drawn for that same moment.
std::chrono::system_clock::time_point TemperatureTrendStageView::now() const {
    return inputs_.instant ? *inputs_.instant : now_();
}

// An unset reduceMotion counts as motion allowed. The four conditions change through different
// setters, so each setter compares this result before and after its change.
bool TemperatureTrendStageView::isLive() const {
    return active_ && visible_ && !inputs_.reduceMotion.value_or(false) && trend_.liveReading().has_value();
}

// Callers must read isLive() before they touch any state, or the comparison sees no change. A
// switch in either direction starts a cadence without a previous standing, which leaves nothing to
// land from.
void TemperatureTrendStageView::liveMayHaveChanged(bool wasLive) {
    // The chart never animates across a change of liveness, and only a live number rolls.
    if (wasLive != isLive()) cadence_ = {{now(), std::nullopt}};
    // A roll cut short by hiding the view or by losing the reading ends on its final number.
    if (!isLive()) figure_ = figure_.settled();
    // The ticker decides by isMoving(), which reads the cadence and the figure, so both must be up
    // to date first. The full update is still needed: the ticker's rectangle leaves out the legend
    // and caption.
    ticker_.refresh();
    update();
}

void TemperatureTrendStageView::setTrend(TemperatureTrend trend) {
    // An equal trend stops here, so a repeated reading does not disturb a landing or a roll under
    // way.
    if (trend == trend_) return;
    const bool wasLive = isLive();
    // The old trend is kept because the landing and the roll both need the values they start from.
    TemperatureTrend old = std::move(trend_);
    trend_ = std::move(trend);
    // If the new trend changes the liveness, this step is skipped and liveMayHaveChanged resets
    // the cadence below. For example, the first live reading after a gap appears in its place at
    // once, and only the next one lands.
    if (wasLive == isLive()) cadence_ = cadence_.changed(old, trend_, isLive(), now());
    // A fixed instant draws one still picture, so the number does not roll then either.
    figure_ = figure_.changedTo(numberOf(trend_), old.liveReading(), trend_.liveReading(),
                                isLive() && !inputs_.instant, now());
    setAccessibleName(qt(trend_.accessibilitySummary()));
    liveMayHaveChanged(wasLive);
}

void TemperatureTrendStageView::setActive(bool active) {
    const bool wasLive = isLive();
    active_ = active;
    liveMayHaveChanged(wasLive);
}

void TemperatureTrendStageView::setInputs(SensorsPresentationInputs inputs) {
    const bool wasLive = isLive();
    inputs_ = std::move(inputs);
    liveMayHaveChanged(wasLive);
}

void TemperatureTrendStageView::setPresentationVisible(bool visible) {
    const bool wasLive = isLive();
    visible_ = visible;
    liveMayHaveChanged(wasLive);
}

// A finished landing draws the same frame again, so the ticker runs only while one is under way
// or the number rolls.
bool TemperatureTrendStageView::isMoving() const {
    // A fixed instant does not make the view less live: it still draws the standing of that
    // moment, but needs no further frames.
    if (!isLive() || inputs_.instant) return false;
    const auto now = now_();
    return (cadence_.landing.previousStanding && cadence_.progress(now) < 1) || !figure_.isSettled(now);
}

bool TemperatureTrendStageView::showsPartial() const {
    // The measurement's own coverage counts only beside a live reading. Without one, only the
    // stored points can make the trend partial.
    const bool livePartial = trend_.liveReading() && trend_.measurement && trend_.measurement->coverage &&
                             trend_.measurement->coverage->isPartial();
    return livePartial || std::any_of(trend_.points.begin(), trend_.points.end(), TemperatureTrend::isPartial);
}

bool TemperatureTrendStageView::showsOffScale() const {
    return std::any_of(trend_.points.begin(), trend_.points.end(), TemperatureTrend::isOffScale);
}

QString TemperatureTrendStageView::titleText() const {
    QStringList parts;
    // The detail page leaves this heading out, so without a status the title is empty and
    // paintHeader draws none.
    if (!isDetail_) parts << QStringLiteral("Hottest Temperature");
    if (auto status = trend_.statusText()) parts << qt(*status);
    return parts.join(QStringLiteral(" · "));
}

QStringList TemperatureTrendStageView::legendTexts() const {
    // These follow the order and conditions of paintLegend, which builds its texts separately, so
    // a change to one must be made in the other.
    QStringList texts{QStringLiteral("Peak")};
    auto peak = trend_.peakCelsius();
    texts << (peak ? qt(fixedDecimalText(*peak, 1) + " °C") : QStringLiteral("\u2014"));
    if (showsPartial()) texts << QStringLiteral("Partial");
    if (showsOffScale()) texts << QStringLiteral("Off scale");
    texts << QStringLiteral("3 minutes");
    return texts;
}

const TemperatureTrendStageView::FrameFonts& TemperatureTrendStageView::frameFonts() const {
    // The widget's font is the key: the kept set is returned until font() differs, then everything
    // below is made anew. Const methods call this, hence the mutable member.
    if (frameFonts_ && frameFonts_->base == font()) return *frameFonts_;
    FrameFonts fonts;
    fonts.base = font();
    fonts.small = caption2Font(font());
    fonts.smallDigits = withMonospacedDigits(fonts.small);
    fonts.number = font();
    fonts.number.setPixelSize(28);
    fonts.number.setWeight(QFont::DemiBold);
    // Digits of equal width keep the unit from shifting when, say, 47.3 becomes 48.1.
    fonts.number = withMonospacedDigits(fonts.number);
    fonts.unit = fonts.small;
    fonts.unit.setWeight(QFont::Medium);
    const QFontMetricsF numberMetrics(fonts.number);
    fonts.numberAscent = numberMetrics.ascent();
    fonts.numberHeight = numberMetrics.height();
    const QFontMetricsF smallMetrics(fonts.small);
    fonts.smallHeight = smallMetrics.height();
    // The longer of the two scale labels sets the width of the column.
    fonts.scaleWidth = smallMetrics.horizontalAdvance(QStringLiteral("120 °C"));
    frameFonts_ = std::move(fonts);
    return *frameFonts_;
}

double TemperatureTrendStageView::numberAdvance(const QString& number) {
    return numberAdvances_.of(frameFonts().number, number);
}

QRectF TemperatureTrendStageView::canvasRect() const {
    // With a widget 300 wide and labels of 40, chartWidth is 256 and the canvas runs from 4 to
    // 252, leaving the scale column 256 to 300. The clamps keep a very narrow widget from
    // producing a negative width.
    const double scaleWidth = frameFonts().scaleWidth;
    const double chartWidth = std::max(0.0, width() - scaleWidth - 4);
    return QRectF(4, 0, std::max(0.0, chartWidth - 8), chartHeight);
}

// The layers go from back to front: floor, ribbons, partial bars, peak line, live edge, overflow
// markers. An empty standing draws the trend without a landing.
void TemperatureTrendStageView::drawCanvas(QPainter& painter, QSizeF size,
                                           const std::optional<TemperatureTrendScene::Standing>& standing) {
    const double w = size.width();
    const double h = size.height();
    const TemperatureTrendScene scene(trend_, standing, w, h);
    const bool dark = isDarkAppearance(*this);
    const bool increased = inputs_.increasedContrast.value_or(false);
    const QColor shading = heroSeparatorShading(palette());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The floor, the peak's line and the live edge stand still while a reading lands: drawn
    // once, then copied.
    const QString shadingKey = shading.name(QColor::HexArgb) + QString::number(w) + QString::number(h);
    // The key carries the colour and the canvas size, on which the line depends. The rectangle
    // leaves a margin around the stroke: at a height of 118 it spans 112 to 116, with the line at
    // 114.
    floor_.paint(painter, QRectF(-1, h - 6, w + 2, 4), shadingKey, [&](QPainter& target) {
        target.setPen(QPen(shading, 1));
        target.drawLine(QPointF(0, h - 4), QPointF(w, h - 4));
    });
    HeroStagePainter heroPainter{dark ? HeroColorScheme::dark : HeroColorScheme::light,
                                 increased ? HeroColorSchemeContrast::increased : HeroColorSchemeContrast::standard};
    // Images are matched to ribbons by position. Resizing drops the surplus ones and leaves the
    // rest in place.
    ribbonImages_.resize(scene.ribbons.size());
    // Rounded up, so a fractional size does not lose its last column or row.
    const QSize canvasSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    for (std::size_t i = 0; i < scene.ribbons.size(); ++i) {
        // Only the last ribbon can lead, and only while the scene has a live edge.
        const bool leading = i + 1 == scene.ribbons.size() && scene.liveEdge.has_value();
        ribbonImages_[i].paint(painter, canvasSize, heroPainter, scene.ribbons[i], ModulePalette::moduleInk(),
                               ModulePalette::moduleCore(), ModulePalette::moduleField(), leading);
    }
    const QColor core = resolvedColor(ModulePalette::moduleCore(), dark);
    // The bars fill the two bottom rows, below the floor line at h - 4, so the two never overlap.
    for (const auto& [lower, upper] : scene.partialSpans) {
        painter.fillRect(QRectF(lower, h - 2, upper - lower, 2), withOpacity(core, increased ? 0.9 : 0.55));
    }
    if (scene.peakY) {
        QPen peak(withOpacity(core, increased ? 0.8 : 0.5), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths are multiples of the pen width, here 1, so this gives 2 pixels on and 4
        // off. The flat caps matter: square or round ones would grow into the gaps.
        peak.setDashPattern({2, 4});
        const double y = *scene.peakY;
        // Seventeen significant digits tell any two different doubles apart, so even a tiny shift
        // of the peak yields a new key. A shorter text could match the old key and leave the line
        // in its former place.
        peakLine_.paint(painter, QRectF(-1, y - 2, w + 2, 4),
                        peak.color().name(QColor::HexArgb) + QString::number(w) + "@" + QString::number(y, 'g', 17),
                        [&](QPainter& target) {
                            target.setPen(peak);
                            target.drawLine(QPointF(0, y), QPointF(w, y));
                        });
    }
    if (scene.liveEdge) {
        // A line across a hundred rows is enough for Qt to hand it to its thread pool.
        const double x = scene.liveEdge->x;
        edgeLine_.paint(painter, QRectF(x - 2, 0, 4, h), shadingKey + "@" + QString::number(x, 'g', 17),
                        [&](QPainter& target) {
                            QPainterPath edge(QPointF(x, 4));
                            edge.lineTo(QPointF(x, h - 4));
                            shapes_.stroke(target, edge, QPen(shading, 1));
                        });
    }
    const QColor ink = resolvedColor(ModulePalette::moduleInk(), dark);
    for (const auto& marker : scene.overflowMarkers) {
        QPainterPath triangle;
        triangle.moveTo(marker.x, marker.y - 3);
        triangle.lineTo(marker.x - 4, marker.y + 4);
        triangle.lineTo(marker.x + 4, marker.y + 4);
        triangle.closeSubpath();
        painter.fillPath(triangle, ink);
    }
    painter.restore();
}

void TemperatureTrendStageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF canvas = canvasRect();
    // Stays empty when the view is not live, and the chart is then drawn at rest.
    std::optional<TemperatureTrendScene::Standing> standing;
    if (isLive()) standing = cadence_.displayedStanding(trend_, now());
    painter.save();
    painter.translate(canvas.topLeft());
    drawCanvas(painter, canvas.size(), standing);
    painter.restore();

    // The scale column. The leading edge's glow reaches into it, so it repaints with the chart.
    const QFont small = frameFonts().small;
    painter.setFont(frameFonts().smallDigits);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The restored painter is back in widget coordinates, so the column starts 4 pixels right of
    // the canvas and runs to the widget's edge.
    const QRectF scale(canvas.right() + 4, 0, width() - canvas.right() - 4, chartHeight);
    painter.drawText(scale, Qt::AlignRight | Qt::AlignTop, QStringLiteral("120 °C"));
    painter.drawText(scale, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0 °C"));

    // Painted after the chart, so that the number and title lie over the ribbons.
    paintHeader(painter, QRectF(0, 0, canvas.right() + 4, chartHeight));
    // A frame of a landing repaints only the chart.
    if (event->rect().bottom() < chartHeight) return;
    // A ticker frame does not get this far: its rectangle is 118 rows high from 0, and QRect's
    // inclusive bottom is then 117, below chartHeight.
    paintLegend(painter, QRectF(0, chartHeight + spacing, width(), legendHeight));
    if (isDetail_) {
        painter.setFont(small);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRectF(0, chartHeight + spacing + legendHeight + spacing, width(), captionHeight),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, detailCaption);
    }
}

void TemperatureTrendStageView::paintHeader(QPainter& painter, const QRectF& chart) {
    const bool dark = isDarkAppearance(*this);
    const QColor ink = resolvedColor(ModulePalette::moduleInk(), dark);
    const QColor halo = withOpacity(palette().color(QPalette::Window), 0.6);
    const auto [number, unit] = SensorsPopoverPresentation::splitValueText(trend_.valueText());
    const FrameFonts& fonts = frameFonts();
    const double left = chart.left() + 8;
    const double baseline = chart.top() + 4 + fonts.numberAscent;
    const QRectF box(left, baseline - 12, 8, 12);
    // Room for the strokes' round caps beyond the box.
    symbol_.paint(painter, box.adjusted(-2, -2, 2, 2), ink.name(QColor::HexArgb),
                  [&](QPainter& target) { paintModuleSymbol(target, "thermometer.variable", box, ink, true); });
    double x = left + 12;
    // The halo in the window's colour separates the text from the ribbon behind it. No font is
    // passed along, so the painter's font must be set before each use.
    auto shadowed = [&](const QPointF& at, const QString& text, const QColor& color) {
        outlinedTexts_.paint(painter, at, text, color, halo);
    };
    painter.setFont(fonts.number);
    paintRollingFigure(painter, figure_.linesAt(now()), QPointF(x, baseline), chart.right() - x, fonts.numberAscent,
                       fonts.numberHeight, [&](const QPointF& at, const QString& text) { shadowed(at, text, ink); });
    // The unit is placed after the trend's current number, not after the lines of a roll, so it
    // takes its final position from the first frame.
    x += numberAdvance(qt(number)) + 4;
    if (unit) {
        painter.setFont(fonts.unit);
        shadowed(QPointF(x, baseline), qt(*unit), palette().color(QPalette::PlaceholderText));
    }
    const QString title = titleText();
    if (!title.isEmpty()) {
        painter.setFont(fonts.small);
        shadowed(QPointF(left, baseline + fonts.smallHeight), title, palette().color(QPalette::PlaceholderText));
    }
}

void TemperatureTrendStageView::paintLegend(QPainter& painter, const QRectF& row) {
    const bool dark = isDarkAppearance(*this);
    const QFont small = caption2Font(font());
    const QFontMetricsF metrics(small);
    painter.setFont(small);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Centres the text in the row. With a height of 14, an ascent of 11 and a descent of 3, the
    // baseline lies (14 + 11 - 3) / 2 = 11 below the top.
    const double baseline = row.top() + (row.height() + metrics.ascent() - metrics.descent()) / 2;
    double x = row.left();
    // Each call moves x past its text, so the entries follow one another and an absent one leaves
    // no hole.
    auto text = [&](const QString& value, const QColor& color) {
        painter.setPen(color);
        painter.drawText(QPointF(x, baseline), value);
        x += metrics.horizontalAdvance(value);
    };
    text(QStringLiteral("Peak"), secondary);
    x += 4;
    painter.setFont(withMonospacedDigits(small));
    const auto peak = trend_.peakCelsius();
    text(peak ? qt(fixedDecimalText(*peak, 1) + " °C") : QStringLiteral("\u2014"), palette().color(QPalette::WindowText));
    painter.setFont(small);
    x += 8;
    const bool increased = inputs_.increasedContrast.value_or(false);
    if (showsPartial()) {
        // The sample uses the same colour and opacity as the bars in drawCanvas, and the two must
        // stay alike for the legend to hold. It is 10 wide with a gap of 4, hence the step of 14.
        painter.fillRect(QRectF(x, row.center().y() - 1, 10, 2),
                         withOpacity(resolvedColor(ModulePalette::moduleCore(), dark), increased ? 0.9 : 0.55));
        x += 14;
        text(QStringLiteral("Partial"), secondary);
        x += 8;
    }
    if (showsOffScale()) {
        // A smaller copy of the chart's overflow marker, 6 wide with a gap of 4 before its label.
        const QColor ink = resolvedColor(ModulePalette::moduleInk(), dark);
        QPainterPath triangle;
        const double cy = row.center().y();
        triangle.moveTo(x + 3, cy - 3);
        triangle.lineTo(x, cy + 3);
        triangle.lineTo(x + 6, cy + 3);
        triangle.closeSubpath();
        painter.fillPath(triangle, ink);
        x += 10;
        text(QStringLiteral("Off scale"), secondary);
    }
    const QString minutes = QStringLiteral("3 minutes");
    // The period is set from the right edge, so the optional entries do not move it. The 8 pixels
    // kept for the chevron, which starts 5 from the edge, leave a gap of 3.
    const double chevron = isDetail_ ? 0 : 8;
    x = row.right() - chevron - metrics.horizontalAdvance(minutes);
    text(minutes, secondary);
    if (!isDetail_) {
        painter.setPen(QPen(withOpacity(secondary, 0.6), 1.2));
        const double cy = row.center().y();
        painter.drawLine(QPointF(row.right() - 5, cy - 3.5), QPointF(row.right() - 1.5, cy));
        painter.drawLine(QPointF(row.right() - 1.5, cy), QPointF(row.right() - 5, cy + 3.5));
    }
}

void TemperatureTrendStageView::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the widget before the release does not count as a click. A
    // connected slot must not delete this view directly, because the base class handler still runs
    // on it afterwards.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace pelorix::views

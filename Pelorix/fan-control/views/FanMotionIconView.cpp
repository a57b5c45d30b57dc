/*
 * Paints a fan symbol whose blades turn and whose airflow streaks move with the current motion.
 * Setters change the motion, activity, visibility or inputs, then compare isAnimating() before and
 * after to decide whether the cadence starts afresh and whether the timer runs. Each tick only
 * asks for a repaint; the frame is computed from the cadence and the reference instant while
 * painting, so a late or dropped tick does not slow the motion. paintFanMotionFrame() needs no
 * widget and can draw a given frame with any painter.
 */
#include "Pelorix/fan-control/views/FanMotionIconView.h"

#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cmath>
#include <numbers>

#include "Pelorix/fan-control/FanMotionTint.h"
#include "Pelorix/modules/views/ModuleSymbols.h"

namespace pelorix::views {

namespace {

constexpr int iconSize = 40;
constexpr double symbolSize = 23;
constexpr int frameIntervalMilliseconds = 16;

double steadySeconds() {
    // A monotonic clock, so changing the system time cannot make the blades jump.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isDarkScheme(const QPalette& palette) {
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor tintColor(const FanMotionTint& tint, const QPalette& palette) {
    if (tint.isSecondary) {
        QColor secondary = palette.color(QPalette::WindowText);
        secondary.setAlphaF(0.55);
        return secondary;
    }
    return QColor::fromHsvF(float(tint.hue), float(tint.saturation), float(tint.brightness), 1.0f);
}

}  // namespace

void paintFanMotionFrame(QPainter& painter, const QRectF& box, const FanMotionFrame& frame, const QPalette& palette,
                         bool increasedContrast) {
    auto color = tintColor(FanMotionTint::make(frame.intensity, isDarkScheme(palette), increasedContrast), palette);
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::Antialiasing);
    QPointF centre = box.center();
    // Only the blades turn, about the centre; whatever transform the caller set stays in force.
    painter.save();
    painter.translate(centre);
    painter.rotate(frame.degrees);
    paintModuleSymbol(painter, "fan", QRectF(-symbolSize / 2, -symbolSize / 2, symbolSize, symbolSize), color);
    painter.restore();
    // Drawn after the blade rotation is undone: the strokes are offsets from the centre and do not
    // turn with the blades.
    for (const auto& stroke : frame.airflow) {
        QColor streak = color;
        // Multiplies by the tint's own alpha, so a secondary tint at 0.55 with an airflow opacity
        // of 0.5 gives about 0.275.
        streak.setAlphaF(float(color.alphaF() * airflowOpacity(stroke.opacity, increasedContrast)));
        QPen pen(streak, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawLine(centre + QPointF(stroke.start.x, stroke.start.y),
                         centre + QPointF(stroke.end.x, stroke.end.y));
    }
    painter.restore();
}

FanMotionIconView::FanMotionIconView(QWidget* parent, Clock clock)
    : QWidget(parent), clock_(clock ? std::move(clock) : Clock(steadySeconds)) {
    setFixedSize(iconSize, iconSize);
    setAccessibleName(QString());
    // Clicks and hovering go to the widget beneath, so the icon does not block a control it sits
    // in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timeline_.setInterval(frameIntervalMilliseconds);
    connect(&timeline_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    resetCadence();
}

double FanMotionIconView::referenceInstant() const {
    // A fixed instant from the inputs takes the place of the clock, which makes the frame
    // repeatable.
    return inputs_.instant.value_or(clock_());
}

bool FanMotionIconView::isAnimating() const {
    return isFanIconAnimating(active_, visible_, inputs_.reduceMotion.value_or(false), motion_);
}

void FanMotionIconView::resetCadence() {
    cadence_ = FanMotionCadence::atRest(motion_, referenceInstant());
}

void FanMotionIconView::setDisplayScale(double scale) {
    // A scale of zero or below falls back to 1. At 1.5 the side becomes 60, and paintEvent()
    // stretches the 40-unit drawing to match.
    displayScale_ = scale > 0 ? scale : 1;
    const int side = static_cast<int>(std::lround(iconSize * displayScale_));
    setFixedSize(side, side);
    update();
}

void FanMotionIconView::setMotion(const FanMotion& motion) {
    if (motion == motion_) return;
    // Must be read before motion_ changes, since isAnimating() depends on it.
    bool wasAnimating = isAnimating();
    motion_ = motion;
    if (cadence_) {
        // Carries the running cadence over to the new motion. If the change also starts or stops
        // the animation, animationMayHaveChanged() replaces this result with a cadence at rest.
        cadence_ = cadence_->landing(motion_, referenceInstant());
    } else {
        resetCadence();
    }
    animationMayHaveChanged(wasAnimating);
}

void FanMotionIconView::setActive(bool active) {
    bool wasAnimating = isAnimating();
    active_ = active;
    animationMayHaveChanged(wasAnimating);
}

void FanMotionIconView::setVisibleOnScreen(bool visible) {
    bool wasAnimating = isAnimating();
    const bool appears = visible && !visible_;
    visible_ = visible;
    // Hosts rebuild their pages around the icon; only coming on screen counts as appearing, not
    // every show event of a move between parents.
    if (appears) resetCadence();
    animationMayHaveChanged(wasAnimating);
}

void FanMotionIconView::setInputs(const FanIconInputs& inputs) {
    bool wasAnimating = isAnimating();
    inputs_ = inputs;
    animationMayHaveChanged(wasAnimating);
}

// Call after the state has changed, passing the isAnimating() value from before. Without that
// earlier value a start or stop would go unnoticed and the old cadence would carry on.
void FanMotionIconView::animationMayHaveChanged(bool wasAnimating) {
    // Starting or stopping resets the cadence, so the blades start again from 0.
    if (wasAnimating != isAnimating()) resetCadence();
    updateTimeline();
    update();
}

void FanMotionIconView::updateTimeline() {
    // With a fixed instant successive frames would be identical, so the timer stays off even
    // though isAnimating() may be true.
    bool runs = isAnimating() && !inputs_.instant;
    if (runs && !timeline_.isActive()) timeline_.start();
    if (!runs && timeline_.isActive()) timeline_.stop();
}

FanMotionFrame FanMotionIconView::currentFrame() const {
    auto cadence = cadence_.value_or(FanMotionCadence::atRest(motion_, referenceInstant()));
    if (!isAnimating()) return cadence.frame(referenceInstant(), false);
    return cadence.frame(referenceInstant(), true);
}

void FanMotionIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Maps the 40-unit design box onto the actual widget, so symbol size, stroke offsets and pen
    // widths scale together.
    painter.scale(width() / double(iconSize), height() / double(iconSize));
    paintFanMotionFrame(painter, QRectF(0, 0, iconSize, iconSize), currentFrame(), palette(),
                        inputs_.increasedContrast.value_or(false));
}

}  // namespace pelorix::views

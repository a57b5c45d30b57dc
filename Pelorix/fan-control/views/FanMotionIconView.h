#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Pelorix/fan-control/FanMotion.h"

namespace pelorix::views {

// Overrides the system settings the icon would otherwise follow: a fixed instant to draw
// (seconds on the icon's clock), reduce motion and increased contrast. The system has no
// desktop-wide reduce-motion or contrast setting, so both default to off.
struct FanIconInputs {
    std::optional<double> instant;
    std::optional<bool> reduceMotion;
    std::optional<bool> increasedContrast;
};

// Draws one frame of the fan icon: the fan symbol turned by the frame's angle, tinted by its
// intensity, with the airflow streaks.
void paintFanMotionFrame(QPainter& painter, const QRectF& box, const FanMotionFrame& frame, const QPalette& palette,
                         bool increasedContrast);

// The animated fan icon, 40 × 40 points: it turns at the speed of the followed fan, eases into
// every new reading over 0.6 s, and stands still when its host deactivates it, when it is not on
// screen, when motion is reduced or when the fan does not turn. Decorative: no accessibility.
class FanMotionIconView : public QWidget {
    Q_OBJECT
public:
    // Seconds on a steady clock; tests pass their own.
    using Clock = std::function<double()>;

    explicit FanMotionIconView(QWidget* parent = nullptr, Clock clock = {});

    // Draws the icon scaled about its centre, and takes that much room (hosts show it smaller).
    void setDisplayScale(double scale);
    void setMotion(const FanMotion& motion);
    void setActive(bool active);
    // What the visibility tracking reports; false until it reports the icon on screen. Coming on
    // screen is the icon's appearance, which starts it again from angle 0.
    void setVisibleOnScreen(bool visible);
    void setInputs(const FanIconInputs& inputs);

    bool isAnimating() const;
    bool isTimelineRunning() const { return timeline_.isActive(); }
    const std::optional<FanMotionCadence>& cadence() const { return cadence_; }
    // The frame the next paint draws.
    FanMotionFrame currentFrame() const;

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double referenceInstant() const;
    void resetCadence();
    void animationMayHaveChanged(bool wasAnimating);
    void updateTimeline();

    Clock clock_;
    FanMotion motion_;
    bool active_ = true;
    bool visible_ = false;
    double displayScale_ = 1;
    FanIconInputs inputs_;
    std::optional<FanMotionCadence> cadence_;
    QTimer timeline_;
};

}  // namespace pelorix::views

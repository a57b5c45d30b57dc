/*
 * Fades a control in and out through an opacity effect. Row hover, keyboard focus and an active
 * screen reader feed one decision in update(), which acts only when the outcome changes.
 */
#include "Pelorix/network/views/HoverRevealed.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include "Pelorix/network/NetworkConnectionsLayout.h"

namespace pelorix::views {

HoverRevealed::HoverRevealed(QWidget& control, bool reduceMotion)
    : QObject(&control), control_(&control), reduceMotion_(reduceMotion) {
    opacity_ = new QGraphicsOpacityEffect(&control);
    control.setGraphicsEffect(opacity_);
    fade_ = new QPropertyAnimation(opacity_, "opacity", this);
    fade_->setDuration(120);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    control.installEventFilter(this);
    // Hidden controls keep their place: the layout never moves when one appears.
    QSizePolicy policy = control.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    control.setSizePolicy(policy);
    // The hidden look is set by hand, because revealed_ starts false and update() skips an
    // unchanged outcome.
    opacity_->setOpacity(0);
    control.setAttribute(Qt::WA_TransparentForMouseEvents, true);
    update();
}

void HoverRevealed::setPointerOverRow(bool over) {
    pointerOverRow_ = over;
    update();
}

void HoverRevealed::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    if (reduceMotion_ && fade_->state() == QAbstractAnimation::Running) {
        fade_->stop();
        // A stopped animation leaves the opacity midway, so the end value is set here.
        opacity_->setOpacity(revealed_ ? 1.0 : 0.0);
    }
}

bool HoverRevealed::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focused_ = event->type() == QEvent::FocusIn;
        update();
    }
    // Focus events are only observed and still reach the control.
    return QObject::eventFilter(watched, event);
}

void HoverRevealed::update() {
    const bool revealed = isHoverRevealed(pointerOverRow_, focused_, QAccessible::isActive());
    if (revealed == revealed_ || !control_) return;
    revealed_ = revealed;
    // Clicks follow the decision at once, not the end of the fade.
    control_->setAttribute(Qt::WA_TransparentForMouseEvents, !revealed);
    const double target = revealed ? 1.0 : 0.0;
    fade_->stop();
    if (reduceMotion_) {
        opacity_->setOpacity(target);
        return;
    }
    // Starting from the current opacity avoids a jump: a pointer leaving at 0.4 fades from 0.4 to
    // 0.
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(target);
    fade_->start();
}

}  // namespace pelorix::views

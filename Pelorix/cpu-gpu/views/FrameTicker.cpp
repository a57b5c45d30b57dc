#include "Pelorix/cpu-gpu/views/FrameTicker.h"

#include <QEvent>
#include <QWidget>

namespace pelorix::views {

namespace {

constexpr int frameIntervalMilliseconds = 16;

}  // namespace

FrameTicker::FrameTicker(QWidget& widget, std::function<bool()> isMoving, std::function<QRect()> movingArea)
    : widget_(widget), isMoving_(std::move(isMoving)), movingArea_(std::move(movingArea)) {
    timer_.setInterval(frameIntervalMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (movingArea_) {
            widget_.update(movingArea_());
        } else {
            widget_.update();
        }
        refresh();
    });
    widget.installEventFilter(this);
}

void FrameTicker::refresh() {
    const bool needed = widget_.isVisible() && isMoving_();
    if (needed && !timer_.isActive()) timer_.start();
    if (!needed) timer_.stop();
}

bool FrameTicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &widget_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) refresh();
    return QObject::eventFilter(watched, event);
}

}  // namespace pelorix::views

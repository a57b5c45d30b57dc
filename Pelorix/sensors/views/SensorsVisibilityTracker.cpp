/*
 * Qt events from the watched widgets and their window become a single yes-or-no report. The event
 * filter only marks a refresh as due. The zero-delay timer then runs recompute, which renews the
 * watch, measures and calls back if the stored answer differs.
 */
#include "Pelorix/sensors/views/SensorsVisibilityTracker.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace pelorix::views {

SensorsVisibilityTracker::SensorsVisibilityTracker(QWidget& widget, std::function<void(bool)> changed)
    : QObject(&widget), widget_(widget), changed_(std::move(changed)) {
    watchAncestors();
    // Even the first measurement waits for the event loop, so the callback never runs while the
    // owner is still inside its constructor.
    scheduleRefresh();
}

bool SensorsVisibilityTracker::computeVisible(const QWidget& widget) {
    const QWidget* window = widget.window();
    if (!window || !window->isVisible() || window->isMinimized()) return false;
    if (auto* handle = window->windowHandle(); !handle || !handle->isExposed()) return false;
    if (!widget.isVisible()) return false;  // false also when an ancestor is hidden
    return !widget.visibleRegion().isEmpty();
}

void SensorsVisibilityTracker::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] { recompute(); });
}

bool SensorsVisibilityTracker::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
        case QEvent::ParentChange:
        case QEvent::LayoutRequest:
        case QEvent::Close: scheduleRefresh(); break;
        default: break;
    }
    // False lets the event go on to its receiver.
    return false;
}

void SensorsVisibilityTracker::watchAncestors() {
    for (QWidget* w = &widget_; w; w = w->parentWidget()) w->installEventFilter(this);
    // The window system tells its window, not the widgets, when the window is exposed: a window
    // shown again becomes visible only then.
    if (QWindow* handle = widget_.window()->windowHandle()) handle->installEventFilter(this);
}

void SensorsVisibilityTracker::recompute() {
    // Cleared before the callback, so a change made in there can schedule another pass.
    refreshScheduled_ = false;
    // A reparented widget has new ancestors, and a window gets its handle late, so each pass
    // watches again.
    watchAncestors();  // installing twice keeps one filter
    const bool visible = computeVisible(widget_);
    if (visible == visible_) return;
    visible_ = visible;
    if (changed_) changed_(visible);
}

}  // namespace pelorix::views

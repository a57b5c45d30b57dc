#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>

class QWidget;

namespace pelorix::views {

// Redraws a widget about sixty times a second, but only while it is visible and something on it
// still moves: a popover left open with settled values costs nothing. It follows the widget's
// show and hide events itself; the widget calls refresh() when what moves may have changed.
class FrameTicker final : public QObject {
    Q_OBJECT
public:
    // `movingArea`, when given, is the part of the widget each frame repaints; the rest stands
    // still between the widget's own updates.
    FrameTicker(QWidget& widget, std::function<bool()> isMoving, std::function<QRect()> movingArea = {});

    void refresh();
    bool isActive() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    std::function<bool()> isMoving_;
    std::function<QRect()> movingArea_;
    QTimer timer_;
};

}  // namespace pelorix::views

#pragma once

#include <QObject>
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
    FrameTicker(QWidget& widget, std::function<bool()> isMoving);

    void refresh();
    bool isActive() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    std::function<bool()> isMoving_;
    QTimer timer_;
};

}  // namespace pelorix::views

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace pelorix::views {

// Tells whether a widget can really be seen: in a shown, exposed, not minimised window, with no
// hidden ancestor, and not scrolled out of view. It watches the widget, all its ancestors and
// their window; a burst of moves, resizes and shows leads to one recomputation on the next
// event-loop turn, and `changed` hears only real changes, never before the widget was first seen.
class SensorsVisibilityTracker final : public QObject {
    Q_OBJECT
public:
    SensorsVisibilityTracker(QWidget& widget, std::function<void(bool)> changed);

    bool isPresentationVisible() const { return visible_; }
    // The visibility of the widget right now.
    static bool computeVisible(const QWidget& widget);
    void scheduleRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void recompute();

    QWidget& widget_;
    std::function<void(bool)> changed_;
    bool visible_ = false;
    bool refreshScheduled_ = false;
};

}  // namespace pelorix::views

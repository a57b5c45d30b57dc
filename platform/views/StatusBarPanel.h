#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/StatusBar.h"

class QScreen;

namespace pelorix::platform::views {

class StatusItemWidget;
class DockTopPlacement;
class X11DesktopWatcher;

// The status bar: a panel window along the top edge of the primary screen that holds the
// status items right-aligned. Under X11 it is a dock window on every workspace that sits under
// the desktop's own top panels and reserves its strip through struts, as desktop panels do,
// following changes of the work area, of the other panels' struts and sizes, of the screens and
// their scale; elsewhere it is a frameless always-on-top window without them. Open popups opened
// from it move with it. On native Wayland its items' tooltips open on its last row, as its menus do:
// a compositor may refuse a popup that does not touch its parent window. It never takes the
// keyboard focus and has no taskbar entry.
class StatusBarPanel final : public QWidget, public StatusBar {
    Q_OBJECT

public:
    static constexpr double defaultThickness = 24;
    static constexpr int itemSpacing = 4;
    static constexpr int trailingMargin = 8;

    explicit StatusBarPanel(double thickness = defaultThickness);
    ~StatusBarPanel() override;

    std::unique_ptr<StatusItem> makeItem(const std::string& autosaveName, double length) override;
    double thickness() const override { return thickness_; }

    // Spans the top of the primary screen and shows the panel.
    void showOnPrimaryScreen();
    // Whether the last show could reserve the strip on the screen (X11 struts).
    bool reservesScreenSpace() const { return reservesScreenSpace_; }

    // The items shown now, leftmost first.
    std::vector<StatusItemWidget*> items() const;

    // Called by the items.
    void itemChanged();
    void itemDestroyed(StatusItemWidget* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the open popups opened from the strip (the items' menus and popovers) by `offset`, so
    // that they stay where they opened beside the strip when it moves.
    void carryOpenPopups(QPoint offset);
    void relayout();
    void placeOn(QScreen& screen);
    // Places the strip again on the next event-loop turn, once per burst of changes.
    void schedulePlacement();
    void followScreen(QScreen* screen);

    double thickness_;
    // Every autosave name seen in this run, rightmost first: an item added again under a known
    // name goes back to its place.
    std::vector<std::string> order_;
    std::vector<StatusItemWidget*> items_;
    bool reservesScreenSpace_ = false;
    bool placementScheduled_ = false;
    // Our strut's bottom edge below the screen's top, and the strut as last written.
    int strut_ = 0;
    std::array<int, 3> reserved_{};
    std::unique_ptr<DockTopPlacement> dockPlacement_;
    std::unique_ptr<X11DesktopWatcher> desktopWatcher_;
    QMetaObject::Connection screenGeometry_;
    QMetaObject::Connection screenScale_;
};

}  // namespace pelorix::platform::views

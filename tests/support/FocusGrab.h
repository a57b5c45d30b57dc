#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace pelorix::testing {

// How many of a widget's pixels change once it holds the keyboard: its window is shown and made
// active, and the widget is grabbed without the focus and then with it. -1 when the widget could
// not take the focus.
inline int pixelsChangedByFocus(QWidget& widget) {
    QWidget* window = widget.window();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    widget.clearFocus();
    QApplication::processEvents();
    const QImage without = widget.grab().toImage();
    widget.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (!widget.hasFocus()) return -1;
    const QImage with = widget.grab().toImage();
    if (with.size() != without.size()) return with.width() * with.height();
    int changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) changed += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
    }
    return changed;
}

}  // namespace pelorix::testing

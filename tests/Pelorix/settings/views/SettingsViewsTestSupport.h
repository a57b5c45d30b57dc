#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace pelorix::testing {

// Lets the widgets' deferred refreshes and deletions run.
inline void settle() {
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A left click as the window system delivers it: to whatever widget of the window lies under
// the centre of `target`.
inline void clickCentreOf(QWidget& target) {
    QWidget* window = target.window();
    const QPoint inWindow = target.mapTo(window, target.rect().center());
    QWidget* under = window->childAt(inWindow);
    if (!under) under = window;
    const QPoint local = under->mapFrom(window, inWindow);
    const QPoint global = under->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(under, &release);
    settle();
}

}  // namespace pelorix::testing

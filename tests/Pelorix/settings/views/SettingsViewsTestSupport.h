#pragma once

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include "Pelorix/settings/views/SettingsSectionHeader.h"

namespace pelorix::testing {

// Lets the widgets' deferred refreshes and deletions run.
inline void settle() {
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A left click as the window system delivers it: to whatever widget of the window lies under
// `point` of `target`.
inline void clickAt(QWidget& target, QPoint point) {
    QWidget* window = target.window();
    const QPoint inWindow = target.mapTo(window, point);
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

// The same at the centre of `target`.
inline void clickCentreOf(QWidget& target) {
    clickAt(target, target.rect().center());
}

// The titles of a settings page's sections, in order, as far as they are drawn the way the
// General and Date pages draw theirs. A title drawn any other way (a group box's frame) is not
// among them.
inline QStringList settingsSectionTitles(const QWidget& page) {
    QStringList titles;
    for (const QObject* child : page.findChildren<QObject*>()) {
        if (auto* header = qobject_cast<const views::SettingsSectionHeader*>(child)) titles << header->text();
        if (auto* box = qobject_cast<const QGroupBox*>(child)) titles << QStringLiteral("(group box) ") + box->title();
    }
    return titles;
}

}  // namespace pelorix::testing

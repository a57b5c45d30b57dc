#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>

namespace pelorix::testing {

// What a screen reader's Toggle does to a check box: Qt's accessible action flips the state without
// a click. False when the box offers no such action.
inline bool toggleAsAScreenReaderDoes(QAbstractButton& box) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::toggleAction())) return false;
    actions->doAction(QAccessibleActionInterface::toggleAction());
    return true;
}

}  // namespace pelorix::testing

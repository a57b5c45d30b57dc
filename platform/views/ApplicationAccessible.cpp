#include "platform/views/ApplicationAccessible.h"

#include <QGuiApplication>
#include <QWindow>
#include <mutex>

namespace pelorix::platform::views {

namespace {

// A menu opened from a menu bar or another menu belongs there; every other popup to the application.
bool isOwnPopup(QAccessibleInterface& root) {
    QAccessibleInterface* parent = root.parent();
    return parent != nullptr && parent->object() == QCoreApplication::instance();
}

QAccessibleInterface* applicationAccessibility(const QString&, QObject* object) {
    if (object == nullptr || object != QCoreApplication::instance()) return nullptr;
    return new ApplicationAccessible;
}

}  // namespace

QObjectList ApplicationAccessible::windows() {
    QObjectList windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Desktop) continue;
        QAccessibleInterface* root = window->accessibleRoot();
        if (root == nullptr || root->object() == nullptr) continue;
        if (window->type() == Qt::Popup && !(window->isVisible() && isOwnPopup(*root))) continue;
        windows.append(root->object());
    }
    return windows;
}

int ApplicationAccessible::childCount() const {
    return static_cast<int>(windows().size());
}

QAccessibleInterface* ApplicationAccessible::child(int index) const {
    const QObjectList found = windows();
    if (index < 0 || index >= found.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(found.at(index));
}

int ApplicationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) return -1;
    return static_cast<int>(windows().indexOf(child->object()));
}

void ApplicationAccessible::install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(applicationAccessibility); });
    QObject* application = QCoreApplication::instance();
    if (application == nullptr) return;
    // Qt keeps the first interface it made for an object; one made before the factory was in
    // place would go on answering.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(application);
    if (current != nullptr && dynamic_cast<ApplicationAccessible*>(current) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

}  // namespace pelorix::platform::views

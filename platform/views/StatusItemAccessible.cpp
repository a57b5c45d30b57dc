/*
 * Answers Qt's accessibility queries for status items and the controls inside them. A factory
 * registered with Qt wraps each StatusItemWidget; that interface finds its controls by walking the
 * widget tree, and whether there are some decides if it is a button or a group. The control list
 * is not cached, so role, child count and indexes follow the widgets as they are at the call.
 * Presses on either interface end in StatusItemWidget::press, with a point in the item's
 * coordinates.
 */
#include "platform/views/StatusItemAccessible.h"

#include <algorithm>
#include <mutex>

#include "platform/views/StatusBarKeyboard.h"
#include "platform/views/StatusItemWidget.h"
#include "platform/views/WidgetContent.h"

namespace pelorix::platform::views {

namespace {

// The walk ends at the first window, so a widget in a menu or popover parented to an item does not
// count as inside that item.
StatusItemWidget* enclosingItem(const QWidget* widget) {
    for (QWidget* above = widget->parentWidget(); above != nullptr; above = above->parentWidget()) {
        if (auto* item = qobject_cast<StatusItemWidget*>(above)) return item;
        if (above->isWindow()) break;
    }
    return nullptr;
}

// Depth first: a control found is not searched further, and a hidden container drops its whole
// subtree. isHidden ignores hidden ancestors, so controls stay listed while the panel itself is
// hidden.
void collectControls(const QWidget& widget, std::vector<QWidget*>& controls) {
    for (QObject* child : widget.children()) {
        auto* shown = qobject_cast<QWidget*>(child);
        if (shown == nullptr || shown->isWindow() || shown->isHidden()) continue;
        if (dynamic_cast<StatusItemControlAccessible*>(QAccessible::queryAccessibleInterface(shown)) != nullptr) {
            controls.push_back(shown);
        } else {
            collectControls(*shown, controls);
        }
    }
}

// Focusable through the strip's keyboard route, and focused while it marks this one.
QAccessible::State withKeyboardMark(QAccessible::State state, const QWidget* widget) {
    state.focusable = true;
    // Without the null check, an interface whose widget is gone would equal a null mark and report
    // focus.
    state.focused = widget != nullptr && StatusBarKeyboard::markedAnywhere() == widget;
    return state;
}

QAccessibleInterface* statusItemAccessibility(const QString& className, QObject* object) {
    // Null leaves other classes to Qt's remaining factories.
    if (className != QLatin1String(StatusItemWidget::staticMetaObject.className())) return nullptr;
    auto* item = qobject_cast<StatusItemWidget*>(object);
    return item != nullptr ? new StatusItemAccessible(item) : nullptr;
}

}  // namespace

StatusItemAccessible::StatusItemAccessible(StatusItemWidget* item) : QAccessibleWidget(item, QAccessible::Button) {}

StatusItemWidget* StatusItemAccessible::item() const {
    return static_cast<StatusItemWidget*>(widget());
}

std::vector<QWidget*> StatusItemAccessible::controls() const {
    std::vector<QWidget*> controls;
    StatusItemWidget* shown = item();
    if (shown == nullptr) return controls;
    collectControls(*shown, controls);
    // Read from left to right, as they are seen, whatever order they were added in.
    std::stable_sort(controls.begin(), controls.end(), [shown](const QWidget* a, const QWidget* b) {
        // Mapped to the item because x() is relative to each parent: a control at 5 in a container
        // at 40 sorts as 45, after one at 30.
        return a->mapTo(shown, QPoint(0, 0)).x() < b->mapTo(shown, QPoint(0, 0)).x();
    });
    return controls;
}

QAccessible::Role StatusItemAccessible::role() const {
    return controls().empty() ? QAccessible::Button : QAccessible::Grouping;
}

QAccessible::State StatusItemAccessible::state() const {
    return withKeyboardMark(QAccessibleWidget::state(), widget());
}

QString StatusItemAccessible::text(QAccessible::Text t) const {
    QString text = QAccessibleWidget::text(t);
    if (t != QAccessible::Name || !text.isEmpty() || item() == nullptr) return text;
    // The cast also gives null for an item without content, and the name then stays empty.
    auto* hosted = dynamic_cast<WidgetHosting*>(item()->content());
    return hosted != nullptr && hosted->widget() != nullptr ? hosted->widget()->accessibleName() : QString();
}

int StatusItemAccessible::childCount() const {
    return static_cast<int>(controls().size());
}

QAccessibleInterface* StatusItemAccessible::child(int index) const {
    const auto found = controls();
    if (index < 0 || index >= static_cast<int>(found.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(found[static_cast<std::size_t>(index)]);
}

int StatusItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) return -1;
    const auto found = controls();
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Indexes match child() only while the controls and their positions stay unchanged between
        // the calls.
        if (found[i] == child->object()) return static_cast<int>(i);
    }
    return -1;
}

QStringList StatusItemAccessible::actionNames() const {
    if (role() != QAccessible::Button) return {};
    return {pressAction()};
}

void StatusItemAccessible::doAction(const QString& actionName) {
    StatusItemWidget* pressed = item();
    if (actionName != pressAction() || pressed == nullptr || role() != QAccessible::Button) return;
    // For a 60 by 24 item this is (30, 12). The click handler runs later from the event loop, so
    // it has not run yet when this returns.
    pressed->press(QRectF(pressed->rect()).center());
}

StatusItemControlAccessible::StatusItemControlAccessible(QWidget* control)
    : QAccessibleWidget(control, QAccessible::Button) {}

StatusItemWidget* StatusItemControlAccessible::item() const {
    return widget() != nullptr ? enclosingItem(widget()) : nullptr;
}

QAccessibleInterface* StatusItemControlAccessible::parent() const {
    if (StatusItemWidget* holder = item()) return QAccessible::queryAccessibleInterface(holder);
    return QAccessibleWidget::parent();
}

QAccessible::State StatusItemControlAccessible::state() const {
    return withKeyboardMark(QAccessibleWidget::state(), widget());
}

QStringList StatusItemControlAccessible::actionNames() const {
    if (item() == nullptr) return {};
    return {pressAction()};
}

void StatusItemControlAccessible::doAction(const QString& actionName) {
    StatusItemWidget* holder = item();
    if (actionName != pressAction() || holder == nullptr) return;
    // A 20 by 24 control at x 40 of the item gives (50, 12). A non-null holder implies that
    // widget() is non-null too.
    holder->press(widget()->mapTo(holder, QRectF(widget()->rect()).center()));
}

void installStatusItemAccessibility() {
    static std::once_flag installed;
    // The StatusItemWidget constructor calls this, so the factory is installed before the first
    // item is fully built.
    std::call_once(installed, [] { QAccessible::installFactory(statusItemAccessibility); });
}

}  // namespace pelorix::platform::views

/*
 * Lets the keyboard walk the status bar although the panel never takes the focus. focusFirstItem
 * grabs the keyboard for the panel, installs an event filter on the application and marks the
 * first target; from then on eventFilter feeds the panel's key presses to handleKey, which moves
 * the mark, presses the marked target or ends the visit. A visit ends in giveBack, which undoes
 * the grab, the filter and the mark together. The marked widget doubles as the active flag, and a
 * copy shared by all panels answers markedAnywhere.
 */
#include "platform/views/StatusBarKeyboard.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "platform/views/FocusRing.h"
#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemWidget.h"

namespace pelorix::platform::views {

namespace {

QPointer<QWidget>& markedTarget() {
    static QPointer<QWidget> marked;
    return marked;
}

// The ring around the marked item, drawn over the items without taking their clicks. A focus
// frame, which assistive tools leave out of the tree: it is drawing, not a part of the strip.
class MarkRing final : public QFocusFrame {
public:
    explicit MarkRing(QWidget* parent) : QFocusFrame(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), 5, palette().color(QPalette::Highlight));
    }
};

StatusItemWidget* itemHolding(QWidget* target) {
    for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* item = qobject_cast<StatusItemWidget*>(widget)) return item;
    }
    return nullptr;
}

}  // namespace

StatusBarKeyboard::StatusBarKeyboard(StatusBarPanel& panel) : panel_(panel), ring_(new MarkRing(&panel)) {}

StatusBarKeyboard::~StatusBarKeyboard() {
    if (marked_) giveBack();
    // The ring is the panel's child; if the panel has deleted it already, the pointer is null and
    // this does nothing.
    delete ring_.data();
}

const QWidget* StatusBarKeyboard::markedAnywhere() { return markedTarget().data(); }

// Built afresh on each call, so items shown, hidden or removed during a visit are taken into
// account. The order is that of the panel's items.
std::vector<QWidget*> StatusBarKeyboard::targets() const {
    std::vector<QWidget*> found;
    for (StatusItemWidget* item : panel_.items()) {
        if (item->isHidden()) continue;
        // An item that holds controls is reached through them, as assistive tools reach it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        const int controls = accessible != nullptr ? accessible->childCount() : 0;
        for (int index = 0; index < controls; ++index) {
            QAccessibleInterface* control = accessible->child(index);
            if (auto* widget = control != nullptr ? qobject_cast<QWidget*>(control->object()) : nullptr) {
                found.push_back(widget);
            }
        }
        // An item with no accessible children, or no accessible interface, is a target itself.
        if (controls == 0) found.push_back(item);
    }
    return found;
}

void StatusBarKeyboard::focusFirstItem() {
    const auto found = targets();
    if (found.empty()) return;
    // Popups open over the bar hold the keyboard themselves; they give way as to a press on the bar.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        // A popup may refuse to close; without the break the loop would ask it forever.
        if (!popup->close()) break;
    }
    panel_.grabKeyboard();
    // A click anywhere ends the keyboard's visit, as it ends a menu's.
    qApp->installEventFilter(this);
    mark(found.front());
}

void StatusBarKeyboard::mark(QWidget* target) {
    marked_ = target;
    // Set before the focus event is sent, so that a state read in answer to it already finds the
    // new mark.
    markedTarget() = target;
    if (!ring_) return;
    if (target == nullptr) {
        ring_->hide();
        return;
    }
    // Maps the target into the panel's coordinates, as it may sit inside an item, and widens it by
    // a pixel on each side: 40 pixels wide at x 100 gives a ring 42 wide at x 99.
    ring_->setGeometry(QRect(target->mapTo(&panel_, QPoint(0, 0)), target->size()).adjusted(-1, 0, 1, 0));
    ring_->raise();
    ring_->show();
    QAccessibleEvent focused(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

void StatusBarKeyboard::move(int step) {
    const auto found = targets();
    auto at = std::find(found.begin(), found.end(), marked_.data());
    // The marked widget may have been hidden or deleted since the last key; the walk then restarts
    // at the first target.
    if (at == found.end()) {
        mark(found.empty() ? nullptr : found.front());
        return;
    }
    // The mark stops at the ends instead of wrapping: with three targets, a step right from index
    // 2 gives 3, clamped to 2. The type is signed because a step left from 0 gives -1.
    const auto index = std::clamp<std::ptrdiff_t>((at - found.begin()) + step, 0,
                                                   static_cast<std::ptrdiff_t>(found.size()) - 1);
    mark(found[static_cast<std::size_t>(index)]);
}

void StatusBarKeyboard::press(Qt::MouseButton button) {
    // Copied because giveBack clears marked_, and guarded in case the widget is deleted meanwhile.
    QPointer<QWidget> target = marked_;
    giveBack();  // the popover or menu that opens takes the keyboard
    StatusItemWidget* item = target ? itemHolding(target) : nullptr;
    if (item == nullptr) return;
    // The item expects its own coordinates: the centre of a 20 by 24 control at x 30, y 0 is
    // pressed at (40, 12).
    item->press(target->mapTo(item, QRectF(target->rect()).center()), button);
}

void StatusBarKeyboard::giveBack() {
    qApp->removeEventFilter(this);
    // Another widget may have taken the grab since, and its grab must stay.
    if (QWidget::keyboardGrabber() == &panel_) panel_.releaseKeyboard();
    mark(nullptr);
}

// Returns whether the key had a meaning here; plain F10 has none. The filter swallows the press
// either way.
bool StatusBarKeyboard::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
        case Qt::Key_Left: move(-1); return true;
        case Qt::Key_Right: move(+1); return true;
        case Qt::Key_Home: mark(targets().empty() ? nullptr : targets().front()); return true;
        case Qt::Key_End: mark(targets().empty() ? nullptr : targets().back()); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: press(Qt::LeftButton); return true;
        case Qt::Key_Menu: press(Qt::RightButton); return true;
        case Qt::Key_F10:
            if (!(modifiers & Qt::ShiftModifier)) return false;
            press(Qt::RightButton);
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: giveBack(); return true;
        default: return false;
    }
}

bool StatusBarKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (!marked_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
            // The filter sees events for other objects as well; counting only the panel's makes
            // one press move one step.
            if (watched != &panel_) break;
            handleKey(static_cast<QKeyEvent*>(event)->key(), static_cast<QKeyEvent*>(event)->modifiers());
            return true;  // the bar holds the keyboard: no key goes anywhere else meanwhile
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease: return watched == &panel_;
        // Not swallowed: the click still reaches what lies under the pointer.
        case QEvent::MouseButtonPress: giveBack(); break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pelorix::platform::views

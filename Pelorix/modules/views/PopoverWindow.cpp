#include "Pelorix/modules/views/PopoverWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/views/StatusItemWidget.h"

namespace pelorix::views {

PopoverWindow::PopoverWindow(QWidget* content, Callbacks callbacks)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), content_(content), callbacks_(std::move(callbacks)) {
    // The press that closes the popover is passed on below, the same way on every platform.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    setAutoFillBackground(true);
}

QWidget* PopoverWindow::takeContent() {
    QWidget* content = content_;
    content_ = nullptr;
    if (content) {
        layout()->removeWidget(content);
        content->setParent(nullptr);
    }
    return content;
}

void PopoverWindow::openFrom(QWidget& owner) {
    QWidget* ownerWindow = owner.window();
    if (ownerWindow->windowHandle() == nullptr) return;  // not shown: nothing to open from
    create();
    windowHandle()->setTransientParent(ownerWindow->windowHandle());
}

void PopoverWindow::hideQuietly() {
    quiet_ = true;
    hide();
}

void PopoverWindow::mousePressEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint()) && !transient_) {
        // Held open by its owner: the click outside closes nothing and goes nowhere else.
        event->accept();
        return;
    }
    if (!rect().contains(event->position().toPoint())) {
        // The popup's own handling closes it on a press outside. A press on a status item was
        // meant for that item, as on a desktop whose menu-bar popovers close and let the click
        // through: another item opens its popover or its menu, this one's item closes it.
        const QPoint global = event->globalPosition().toPoint();
        const Qt::MouseButton button = event->button();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        QWidget::mousePressEvent(event);
        if (isVisible()) return;  // it did not close
        if (auto* item = platform::views::StatusItemWidget::at(global))
            item->clickThroughPopup(button, modifiers, global);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressGlobal_ = event->globalPosition().toPoint();
    }
    event->accept();
}

void PopoverWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->globalPosition().toPoint() - pressGlobal_).manhattanLength() < detachDragDistance) return;
    pressed_ = false;
    if (callbacks_.dragAway) callbacks_.dragAway(*this);
}

void PopoverWindow::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    event->accept();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (askingContent_) {
        event->ignore();  // the content's own answer, coming back unhandled
        return;
    }
    // With the keyboard elsewhere the content has not seen Escape: its own dismissal goes first
    // (going back a page, or staying while an action runs).
    QWidget* focused = focusWidget();
    if (content_ && !(focused && content_->isAncestorOf(focused))) {
        askingContent_ = true;
        QKeyEvent asked(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(content_, &asked);
        askingContent_ = false;
        if (asked.isAccepted()) return;
    }
    if (transient_) close();
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (quiet_) return;
    quiet_ = true;
    if (callbacks_.hidden) callbacks_.hidden(*this);
}

}  // namespace pelorix::views

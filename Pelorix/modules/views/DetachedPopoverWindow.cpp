/*
 * Moves a popover's content into a top-level window, keeps a drag going across that handover, and
 * tells the owner at most once that the window closed.
 */
#include "Pelorix/modules/views/DetachedPopoverWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace pelorix::views {

DetachedPopoverWindow::DetachedPopoverWindow(QWidget* content, const QString& title, std::function<void()> willClose)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      willClose_(std::move(willClose)) {
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // Qt hides a widget when its parent changes, so content taken from a popover needs showing
    // again.
    content->show();
}

void DetachedPopoverWindow::closeQuietly() {
    // Cleared before close(), so closeEvent finds no callback to run.
    willClose_ = nullptr;
    if (std::exchange(following_, false)) releaseMouse();
    close();
}

void DetachedPopoverWindow::setContentSize(QSize size) {
    // Fixed: the content decides the size, never the user.
    setFixedSize(size);
}

void DetachedPopoverWindow::followDrag(QPoint grabOffset) {
    // The window handle is null until the native window exists, so call this after show(). Once
    // the system takes the move, following_ stays false.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    following_ = true;
    grabOffset_ = grabOffset;
    grabMouse();
}

void DetachedPopoverWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!following_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // With the pointer at (500, 300) and an offset of (40, 10), the window goes to (460, 290).
    move(event->globalPosition().toPoint() - grabOffset_);
}

void DetachedPopoverWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!following_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    following_ = false;
    releaseMouse();
}

void DetachedPopoverWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    if (std::exchange(following_, false)) releaseMouse();
    // Emptied before the call, so a second close reports nothing; a refused close returns earlier
    // and keeps it.
    if (auto willClose = std::exchange(willClose_, nullptr)) willClose();
}

}  // namespace pelorix::views

#include "Pelorix/modules/views/DetachedPopoverWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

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
    content->show();
}

void DetachedPopoverWindow::closeQuietly() {
    willClose_ = nullptr;
    close();
}

void DetachedPopoverWindow::setContentSize(QSize size) {
    // Fixed: the content decides the size, never the user.
    setFixedSize(size);
}

void DetachedPopoverWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    if (auto willClose = std::exchange(willClose_, nullptr)) willClose();
}

}  // namespace pelorix::views

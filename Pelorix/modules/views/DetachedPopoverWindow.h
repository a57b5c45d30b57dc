#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace pelorix::views {

// A popover the user dragged off: a titled, closable tool window of a fixed size that stays
// above ordinary windows and hosts the popover's content.
class DetachedPopoverWindow final : public QWidget {
public:
    DetachedPopoverWindow(QWidget* content, const QString& title, std::function<void()> willClose);

    // The owner closes it without hearing about it.
    void closeQuietly();
    void setContentSize(QSize size);
    // Carries on the drag that detached it, the pointer held at `grabOffset` from its top-left:
    // through the window manager where it can, else by following the pointer itself.
    void followDrag(QPoint grabOffset);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> willClose_;
    bool following_ = false;
    QPoint grabOffset_;
};

}  // namespace pelorix::views

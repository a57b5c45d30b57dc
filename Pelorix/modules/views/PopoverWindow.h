#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

namespace pelorix::views {

// The attached popover: a frameless popup that closes on a click outside it or on Escape, as a
// transient popover does; Escape goes to the content's own handling first. While not transient
// only its owner closes it. Dragging it by any part its content leaves alone asks to detach it.
class PopoverWindow final : public QWidget {
public:
    struct Callbacks {
        // The user dragged the popover away from where it was pressed.
        std::function<void(PopoverWindow&)> dragAway;
        // The popup went off screen, for whatever reason.
        std::function<void(PopoverWindow&)> hidden;
    };

    // Far enough that a click with a shaky hand never detaches.
    static constexpr int detachDragDistance = 12;

    PopoverWindow(QWidget* content, Callbacks callbacks);

    // Takes the content out, for a floating window to host; the popover is empty afterwards.
    QWidget* takeContent();
    // Where the drag that asks to detach took hold, from the popover's top-left.
    QPoint dragOffset() const { return pressGlobal_ - pos(); }
    // Hides without telling the owner: the presentation carries on elsewhere or is already over.
    void hideQuietly();
    void setTransient(bool transient) { transient_ = transient; }
    // Makes the window it opens from its parent for the window system. Otherwise Qt guesses one
    // as it shows: on native Wayland the window with the keyboard, which is none just after another
    // popover closed, so the compositor got a window of its own and placed it anywhere.
    void openFrom(QWidget& owner);
    bool isTransient() const { return transient_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_;
    Callbacks callbacks_;
    bool pressed_ = false;
    bool quiet_ = false;
    bool transient_ = true;
    bool askingContent_ = false;
    QPoint pressGlobal_;
};

}  // namespace pelorix::views

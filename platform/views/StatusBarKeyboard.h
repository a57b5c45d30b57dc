#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace pelorix::platform::views {

class StatusBarPanel;

// The strip from the keyboard. The panel never takes the focus, so a key (see
// `X11GlobalKey`) calls `focusFirstItem`: the panel then holds the keyboard and marks its first
// item. Left and Right move between the items and the controls inside them (The Ambrel's
// segments), left to right; Return or Space presses the marked one as a left click at its centre
// does (its popover opens), the menu key or Shift+F10 as a right click does (its menu opens);
// Escape, Tab, a click anywhere or either press gives the keyboard back. Assistive tools hear each
// move as a focus change of the marked item.
class StatusBarKeyboard final : public QObject {
    Q_OBJECT

public:
    explicit StatusBarKeyboard(StatusBarPanel& panel);
    ~StatusBarKeyboard() override;

    void focusFirstItem();
    bool isActive() const { return marked_ != nullptr; }
    // The item or control marked now; none while the panel does not hold the keyboard.
    QWidget* marked() const { return marked_.data(); }
    // What the keyboard route marks now, in any panel; for the accessible state of the items.
    static const QWidget* markedAnywhere();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QWidget*> targets() const;
    void mark(QWidget* target);
    void move(int step);
    void press(Qt::MouseButton button);
    void giveBack();
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    StatusBarPanel& panel_;
    QPointer<QWidget> marked_;
    QPointer<QWidget> ring_;
};

}  // namespace pelorix::platform::views

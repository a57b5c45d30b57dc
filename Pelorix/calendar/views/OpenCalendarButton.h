#pragma once

#include <QAbstractButton>
#include <functional>

namespace pelorix::views {

// The popover's small "Open Calendar" button: a 24 × 24 symbol of an arrow leaving a box,
// clicked with the mouse or, while it has the focus, with Space or Return (Shift allowed; with
// Control, Alt or Meta the key goes to the button's own handling).
class OpenCalendarButton final : public QAbstractButton {
public:
    static constexpr int side = 24;

    explicit OpenCalendarButton(QWidget* parent = nullptr);

    // The latest action replaces the previous one.
    void setAction(std::function<void()> action) { performOpen_ = std::move(action); }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> performOpen_ = [] {};
};

}  // namespace pelorix::views

#pragma once

#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace pelorix::views {

// Keeps a control invisible and unclickable, in its place in the layout, until the pointer is
// over its row, it has keyboard focus, or a screen reader runs; the change fades over 0.12 s
// (at once with reduce motion).
class HoverRevealed final : public QObject {
    Q_OBJECT
public:
    HoverRevealed(QWidget& control, bool reduceMotion = false);

    void setPointerOverRow(bool over);
    // With reduce motion the control appears and goes at once; a fade under way ends at once.
    void setReduceMotion(bool reduceMotion);
    bool isRevealed() const { return revealed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QWidget> control_;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    bool reduceMotion_ = false;
    bool pointerOverRow_ = false;
    bool focused_ = false;
    bool revealed_ = false;
};

}  // namespace pelorix::views

#pragma once

#include <QAbstractButton>

#include <functional>

#include "Pelorix/date/AgendaRowPresentation.h"

namespace pelorix::views {

// The clickable container of every agenda row: draws its own hover, pressed, focus and disabled
// looks around the caller's content, and runs its action on a click or, while focused, on space
// or return. The content is laid out edge to edge; the button adds no spacing.
class EventRowButton final : public QAbstractButton {
public:
    EventRowButton(EventRowPresentation presentation, std::function<void()> action, QWidget* content,
                   QWidget* parent = nullptr);

    // Opacity of the background for the current state: 0.12 pressed, 0.06 hovered, else 0.
    double backgroundOpacity() const;
    bool showsFocusRing() const { return isEnabled() && hasFocus(); }
    const EventRowPresentation& presentation() const { return presentation_; }
    QWidget* content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    EventRowPresentation presentation_;
    std::function<void()> action_;
    QWidget* content_;
};

}  // namespace pelorix::views

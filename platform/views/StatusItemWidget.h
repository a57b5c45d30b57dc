#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/StatusBar.h"

class QMenu;

namespace pelorix::platform::views {

class StatusBarPanel;

// A status item in the panel: a fixed-width slot that hosts a custom-drawn content widget,
// reports clicks and shows menus under itself. Its owner holds it through the StatusItem
// interface; destroying it takes it off the panel.
class StatusItemWidget final : public QWidget, public StatusItem {
    Q_OBJECT

public:
    StatusItemWidget(StatusBarPanel& panel, std::string autosaveName, double length);
    ~StatusItemWidget() override;

    const std::string& autosaveName() const override { return autosaveName_; }
    double length() const override { return length_; }
    void setLength(double length) override;
    double height() const override;
    void setContent(std::unique_ptr<StatusItemContent> content) override;
    StatusItemContent* content() const override { return content_.get(); }
    void setToolTip(std::optional<std::string> text) override;
    std::optional<std::string> toolTip() const override;
    void setAccessibilityLabel(std::string label) override;
    void setHighlighted(bool highlighted) override;
    bool isHighlighted() const override { return highlighted_; }
    void setClickHandler(std::function<void(const StatusItemClick&)> handler) override;
    void popUpMenu(const Menu& menu, Point location) override;
    Rect screenFrame() const override;
    Point pointerLocation() const override;

    // The open menu, if any; for tests and for closing it when the item goes away.
    QMenu* openMenu() const { return openMenu_.data(); }
    // The panel forgets an item whose panel is destroyed first.
    void detachFromPanel();

    static StatusItemClick clickFrom(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position);

    // The status item at this point of the screen, if any.
    static StatusItemWidget* at(QPoint globalPosition);
    // A press that closed a popup over the bar was meant for this item: it counts as a whole
    // click, since the popup took the press and the release that follows is dropped.
    void clickThroughPopup(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint globalPosition);
    // A plain click at this point of the item that no pointer made: an assistive tool's press,
    // or the keyboard's (a right click opens the item's menu). Like the pointer's, it first
    // closes the popups open over the bar.
    void press(QPointF position, Qt::MouseButton button = Qt::LeftButton);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitContent();
    void deliverClick(const StatusItemClick& click);

    QPointer<StatusBarPanel> panel_;
    std::string autosaveName_;
    double length_;
    std::unique_ptr<StatusItemContent> content_;
    // As last given to Qt; none for no tooltip.
    std::optional<std::string> toolTip_;
    std::string accessibilityLabel_;
    bool highlighted_ = false;
    std::function<void(const StatusItemClick&)> clickHandler_;
    QPointer<QMenu> openMenu_;
    // The button pressed on this item; a release counts as a click only after a press here.
    Qt::MouseButton pressedButton_ = Qt::NoButton;
};

}  // namespace pelorix::platform::views

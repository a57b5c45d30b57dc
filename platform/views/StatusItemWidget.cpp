#include "platform/views/StatusItemWidget.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/views/QtMenuBuilder.h"
#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemAccessible.h"
#include "platform/views/WidgetContent.h"

namespace pelorix::platform::views {

namespace {

int pixelLength(double length) { return std::max(0, static_cast<int>(std::lround(length))); }

// Where a popup asked for at `at` in `widget` may open: a native Wayland compositor places a popup
// relative to a point on its parent window and refuses one that does not touch that window, so
// the point is kept on the window's own pixels (a menu asked for below the strip starts on its
// last row). In screen coordinates.
QPoint touchingWindow(const QWidget& widget, QPoint at) {
    const QWidget& window = *widget.window();
    const QPoint inWindow = widget.mapTo(&window, at);
    const QPoint onWindow(std::clamp(inWindow.x(), 0, std::max(window.width() - 1, 0)),
                          std::clamp(inWindow.y(), 0, std::max(window.height() - 1, 0)));
    return window.mapToGlobal(onWindow);
}

}  // namespace

StatusItemWidget::StatusItemWidget(StatusBarPanel& panel, std::string autosaveName, double length)
    : QWidget(&panel), panel_(&panel), autosaveName_(std::move(autosaveName)), length_(length) {
    setObjectName(QString::fromStdString(autosaveName_));
    setAttribute(Qt::WA_Hover);
    installStatusItemAccessibility();
    resize(pixelLength(length_), static_cast<int>(panel.thickness()));
}

StatusItemWidget::~StatusItemWidget() {
    if (QMenu* menu = openMenu_.data()) {
        // The menu may be running the very action that removes this item ("Move to The Ambrel"):
        // as a child it would be deleted under its own event handler, so the loop deletes it.
        menu->disconnect(this);
        menu->hide();
        menu->setParent(nullptr, menu->windowFlags());
        menu->deleteLater();
    }
    content_.reset();
    if (panel_) panel_->itemDestroyed(this);
}

void StatusItemWidget::detachFromPanel() {
    panel_ = nullptr;
    hide();
    setParent(nullptr);
}

void StatusItemWidget::setLength(double length) {
    if (length == length_) return;
    length_ = length;
    resize(pixelLength(length_), QWidget::height());
    // A hidden widget gets its resize event only when shown; the content must follow now.
    fitContent();
    if (panel_) panel_->itemChanged();
}

double StatusItemWidget::height() const { return panel_ ? panel_->thickness() : QWidget::height(); }

void StatusItemWidget::setContent(std::unique_ptr<StatusItemContent> content) {
    content_ = std::move(content);
    if (auto* hosted = dynamic_cast<WidgetHosting*>(content_.get()); hosted && hosted->widget()) {
        QWidget* view = hosted->widget();
        view->setParent(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->show();
    }
    fitContent();
}

void StatusItemWidget::fitContent() {
    auto* hosted = dynamic_cast<WidgetHosting*>(content_.get());
    if (hosted && hosted->widget()) hosted->widget()->setGeometry(rect());
}

// Owners set the tooltip and label with every sample, most often unchanged: Qt would convert the
// text and send a change event each time.
void StatusItemWidget::setToolTip(std::optional<std::string> text) {
    if (text && text->empty()) text.reset();
    if (text == toolTip_) return;
    toolTip_ = std::move(text);
    QWidget::setToolTip(toolTip_ ? QString::fromStdString(*toolTip_) : QString());
}

std::optional<std::string> StatusItemWidget::toolTip() const {
    const QString text = QWidget::toolTip();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

void StatusItemWidget::setAccessibilityLabel(std::string label) {
    if (label == accessibilityLabel_) return;
    accessibilityLabel_ = std::move(label);
    setAccessibleName(QString::fromStdString(accessibilityLabel_));
}

void StatusItemWidget::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    update();
}

void StatusItemWidget::setClickHandler(std::function<void(const StatusItemClick&)> handler) {
    clickHandler_ = std::move(handler);
}

void StatusItemWidget::popUpMenu(const Menu& menu, Point location) {
    if (openMenu_) openMenu_->close();
    QMenu* qmenu = makeQMenu(menu, this);
    qmenu->setAttribute(Qt::WA_DeleteOnClose);
    openMenu_ = qmenu;
    setHighlighted(true);
    connect(qmenu, &QMenu::aboutToHide, this, [this, qmenu] {
        if (openMenu_ == qmenu) setHighlighted(false);
    });
    const QPoint at(static_cast<int>(std::lround(location.x)), static_cast<int>(std::lround(location.y)));
    qmenu->popup(touchingWindow(*this, at));
}

Rect StatusItemWidget::screenFrame() const {
    if (!isVisible()) return {};
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return {static_cast<double>(origin.x()), static_cast<double>(origin.y()), static_cast<double>(width()),
            static_cast<double>(QWidget::height())};
}

Point StatusItemWidget::pointerLocation() const {
    if (window() == nullptr || !isVisible()) return {-1, -1};
    const QPoint local = mapFromGlobal(QCursor::pos());
    return {static_cast<double>(local.x()), static_cast<double>(local.y())};
}

StatusItemClick StatusItemWidget::clickFrom(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                            QPointF position) {
    StatusItemClick click;
    click.button = button == Qt::LeftButton    ? MouseButton::left
                   : button == Qt::RightButton ? MouseButton::right
                                               : MouseButton::other;
    if (modifiers & Qt::ShiftModifier) click.modifiers |= shiftModifier;
    if (modifiers & Qt::ControlModifier) click.modifiers |= controlModifier;
    if (modifiers & Qt::AltModifier) click.modifiers |= optionModifier;
    if (modifiers & Qt::MetaModifier) click.modifiers |= commandModifier;
    click.location = {position.x(), position.y()};
    return click;
}

void StatusItemWidget::paintEvent(QPaintEvent*) {
    if (!highlighted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.16F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 4, 4);
}

void StatusItemWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() == event->button()) pressedButton_ = event->button();
}

void StatusItemWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool pressedHere = std::exchange(pressedButton_, Qt::NoButton) == event->button();
    if (!pressedHere) return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    if (!rect().contains(event->position().toPoint())) return;
    deliverClick(clickFrom(event->button(), event->modifiers(), event->position()));
}

StatusItemWidget* StatusItemWidget::at(QPoint globalPosition) {
    for (QWidget* widget = QApplication::widgetAt(globalPosition); widget; widget = widget->parentWidget()) {
        if (auto* item = qobject_cast<StatusItemWidget*>(widget)) return item;
        if (widget->isWindow()) break;
    }
    return nullptr;
}

void StatusItemWidget::clickThroughPopup(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                         QPoint globalPosition) {
    pressedButton_ = Qt::NoButton;
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const QPointF position = mapFromGlobal(QPointF(globalPosition));
    if (!rect().contains(position.toPoint())) return;
    deliverClick(clickFrom(button, modifiers, position));
}

void StatusItemWidget::press(QPointF position, Qt::MouseButton button) {
    // A press on the bar closes open popups before the item hears of it, as the pointer's does:
    // another item's popover gives way, and this item's own closes rather than opening again.
    const QPointer<StatusItemWidget> self(this);
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) break;
    }
    // The popup's owner may have taken this item away as it closed.
    if (self) deliverClick(clickFrom(button, Qt::NoModifier, position));
}

void StatusItemWidget::deliverClick(const StatusItemClick& click) {
    // Delivered from the event loop rather than inside an event handler: a handler may well
    // destroy this very item (a module moving into The Ambrel).
    QMetaObject::invokeMethod(
        this,
        [this, click] {
            if (!clickHandler_) return;
            auto handler = clickHandler_;
            handler(click);
        },
        Qt::QueuedConnection);
}

void StatusItemWidget::resizeEvent(QResizeEvent*) { fitContent(); }

}  // namespace pelorix::platform::views

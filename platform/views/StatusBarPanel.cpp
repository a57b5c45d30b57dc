#include "platform/views/StatusBarPanel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "platform/views/StatusItemWidget.h"
#include "platform/views/X11PanelStruts.h"

namespace pelorix::platform::views {

StatusBarPanel::StatusBarPanel(double thickness) : QWidget(nullptr), thickness_(thickness) {
    // A tool window has no taskbar entry; the dock attribute makes it a panel under X11.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is never the active window, and Qt shows tooltips only in the active one unless told.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(QStringLiteral("Pelorix"));
    setObjectName(QStringLiteral("StatusBarPanel"));
    resize(800, static_cast<int>(thickness_));
}

StatusBarPanel::~StatusBarPanel() {
    // Items belong to their owners, not to the panel: hand them back before Qt would delete them.
    const auto items = items_;
    for (auto* item : items) item->detachFromPanel();
    items_.clear();
}

std::unique_ptr<StatusItem> StatusBarPanel::makeItem(const std::string& autosaveName, double length) {
    if (std::find(order_.begin(), order_.end(), autosaveName) == order_.end()) order_.push_back(autosaveName);
    auto item = std::make_unique<StatusItemWidget>(*this, autosaveName, length);
    items_.push_back(item.get());
    item->show();
    relayout();
    return item;
}

std::vector<StatusItemWidget*> StatusBarPanel::items() const {
    std::vector<StatusItemWidget*> result;
    for (auto name = order_.rbegin(); name != order_.rend(); ++name) {
        for (auto* item : items_) {
            if (item->autosaveName() == *name) result.push_back(item);
        }
    }
    return result;
}

void StatusBarPanel::itemChanged() { relayout(); }

void StatusBarPanel::itemDestroyed(StatusItemWidget* item) {
    std::erase(items_, item);
    relayout();
}

void StatusBarPanel::relayout() {
    int right = width() - trailingMargin;
    const auto ordered = items();
    for (auto item = ordered.rbegin(); item != ordered.rend(); ++item) {
        const int w = (*item)->width();
        (*item)->setGeometry(right - w, 0, w, static_cast<int>(thickness_));
        right -= w + itemSpacing;
    }
}

void StatusBarPanel::showOnPrimaryScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) placeOn(*screen);
    show();
    reservesScreenSpace_ = reserveTopStrip(*this, static_cast<int>(thickness_));
}

void StatusBarPanel::placeOn(QScreen& screen) {
    const QRect area = screen.geometry();
    setGeometry(area.x(), area.y(), area.width(), static_cast<int>(thickness_));
}

void StatusBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15F);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void StatusBarPanel::resizeEvent(QResizeEvent*) { relayout(); }

}  // namespace pelorix::platform::views

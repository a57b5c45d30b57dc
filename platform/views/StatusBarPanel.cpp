#include "platform/views/StatusBarPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QWindow>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/views/StatusItemWidget.h"
#include "platform/views/X11PanelStruts.h"

namespace pelorix::platform::views {

StatusBarPanel::StatusBarPanel(double thickness) : QWidget(nullptr), thickness_(thickness) {
    // A tool window has no taskbar entry; under X11 the window is typed as a dock through xcb
    // once its native window exists (Qt has no window flag for docks).
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is never the active window, and Qt shows tooltips only in the active one unless told.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(QStringLiteral("Pelorix"));
    setObjectName(QStringLiteral("StatusBarPanel"));
    resize(800, static_cast<int>(thickness_));
    // Qt places a tooltip a cursor's height below the pointer, off the strip; GNOME's compositor
    // refuses such a popup and it never shows. The tooltips are moved as Qt shows them.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) qApp->installEventFilter(this);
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
    QScreen* screen = QGuiApplication::primaryScreen();
    if (runsOnX11() && !dockPlacement_) {
        dockPlacement_ = std::make_unique<DockTopPlacement>();
        // The native window now, so that the window manager sees a dock when it is mapped.
        winId();
        markAsDock(*this);
        desktopWatcher_ = std::make_unique<X11DesktopWatcher>(*this, [this] { schedulePlacement(); });
        connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* primary) {
            followScreen(primary);
            schedulePlacement();
        });
        followScreen(screen);
    }
    if (screen != nullptr) placeOn(*screen);
    show();
    keepOnAllWorkspaces(*this);
}

void StatusBarPanel::followScreen(QScreen* screen) {
    disconnect(screenGeometry_);
    disconnect(screenScale_);
    if (screen == nullptr) return;
    screenGeometry_ = connect(screen, &QScreen::geometryChanged, this, [this] { schedulePlacement(); });
    screenScale_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { schedulePlacement(); });
}

void StatusBarPanel::schedulePlacement() {
    if (placementScheduled_) return;
    placementScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        placementScheduled_ = false;
        if (QScreen* screen = QGuiApplication::primaryScreen()) placeOn(*screen);
    });
}

void StatusBarPanel::placeOn(QScreen& screen) {
    const QRect area = screen.geometry();
    const int height = static_cast<int>(thickness_);
    int top = area.y();
    if (dockPlacement_) {
        // The window manager speaks in device pixels; Qt's geometry is in scaled ones.
        const double scale = screen.devicePixelRatio();
        const auto px = [scale](double value) { return static_cast<int>(std::lround(value * scale)); };
        const int x = px(area.x());
        const int y = px(area.y());
        const int width = px(area.width());
        const auto reservations = readTopReservations(*this, DeviceRect{x, y, width, px(area.height())});
        const int offset = reservations ? dockPlacement_->offsetFor(*reservations, strut_) : 0;
        const int strut = offset + px(height);
        const std::array<int, 3> reserved{y + strut, x, x + width - 1};
        // Writing an unchanged strut would make the window manager publish the work area again,
        // which brings us back here.
        if (!reservesScreenSpace_ || reserved != reserved_) {
            reservesScreenSpace_ = reserveTopStrip(*this, reserved[0], reserved[1], reserved[2]);
            reserved_ = reserved;
        }
        strut_ = strut;
        top += static_cast<int>(std::lround(offset / scale));
    }
    setGeometry(area.x(), top, area.width(), height);
}

void StatusBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15F);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void StatusBarPanel::resizeEvent(QResizeEvent*) { relayout(); }

void StatusBarPanel::moveEvent(QMoveEvent* event) {
    const QPoint offset = event->pos() - event->oldPos();
    if (!offset.isNull()) carryOpenPopups(offset);
}

namespace {

// The window a popup was opened from: through its parent widgets (a submenu's menu, a menu's
// item), or, for a popup without one, its transient parent.
const QWindow* openerOf(const QWidget& popup) {
    const QWidget* window = &popup;
    while (window->windowType() == Qt::Popup && window->parentWidget() != nullptr) {
        window = window->parentWidget()->window();
    }
    if (window != &popup) return window->windowHandle();
    return popup.windowHandle() != nullptr ? popup.windowHandle()->transientParent() : nullptr;
}

}  // namespace

bool StatusBarPanel::eventFilter(QObject* watched, QEvent* event) {
    // The show event comes before the window is mapped: the tooltip opens where it is moved here.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && watched->isWidgetType()) {
        auto& tip = static_cast<QWidget&>(*watched);
        const bool stripTip = tip.windowType() == Qt::ToolTip && tip.parentWidget() != nullptr &&
                              tip.parentWidget()->window() == this;
        const int lastRow = mapToGlobal(QPoint(0, height() - 1)).y();
        if (stripTip && tip.y() != lastRow) tip.move(tip.x(), lastRow);
    }
    return QWidget::eventFilter(watched, event);
}

void StatusBarPanel::carryOpenPopups(QPoint offset) {
    const QWindow* strip = windowHandle();
    if (strip == nullptr) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() != Qt::Popup || !window->isVisible() || openerOf(*window) != strip) continue;
        window->move(window->pos() + offset);
    }
}

}  // namespace pelorix::platform::views

/*
 * An application-wide event filter is installed on construction, so a QApplication must already
 * exist. It is removed by the first matching Show event or by the destructor, and watching_ tells
 * which of them still has to do it.
 */
#include "Pelorix/app/views/DeferredWindowIcon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QWidget>

namespace pelorix::views {

namespace {

bool isDecoratedWindow(const QObject& object) {
    if (!object.isWidgetType()) return false;
    const auto& widget = static_cast<const QWidget&>(object);
    if (!widget.isWindow() || widget.windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
    const Qt::WindowType type = widget.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

}  // namespace

DeferredWindowIcon::DeferredWindowIcon(QString iconFile) : iconFile_(std::move(iconFile)) {
    qApp->installEventFilter(this);
}

DeferredWindowIcon::~DeferredWindowIcon() {
    // qApp is null once the application object is gone.
    if (watching_ && qApp) qApp->removeEventFilter(this);
}

bool DeferredWindowIcon::eventFilter(QObject* watched, QEvent* event) {
    // Show arrives before the window is mapped, so the desktop sees the icon from the start.
    if (watching_ && event->type() == QEvent::Show && isDecoratedWindow(*watched)) {
        // Watching stops before the icon is set, so events caused by that change no longer pass
        // through here.
        watching_ = false;
        qApp->removeEventFilter(this);
        QApplication::setWindowIcon(QIcon(iconFile_));
    }
    return false;
}

}  // namespace pelorix::views

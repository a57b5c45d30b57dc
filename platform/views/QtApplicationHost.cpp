/*
 * Carries out the application's launch, quit policy, menu shortcuts and exit through Qt's event
 * loop and widgets.
 */
#include "platform/views/QtApplicationHost.h"

#include <QApplication>
#include <QTimer>

#include "platform/views/QtMenuBuilder.h"

namespace pelorix::platform::views {

QtApplicationHost::QtApplicationHost(QWidget& shortcutHost) : shortcutHost_(shortcutHost) {}

void QtApplicationHost::launchWhenRunning(Application& application) {
    // A zero timer fires only once the loop runs. Destroying the host first cancels it; the
    // application must live until then.
    QTimer::singleShot(0, this, [&application] { application.finishLaunching(); });
}

void QtApplicationHost::setAccessoryPolicy() { QApplication::setQuitOnLastWindowClosed(false); }

void QtApplicationHost::installMainMenu(const Menu& menu) { installApplicationShortcuts(menu, shortcutHost_); }

void QtApplicationHost::exitEventLoop() { QCoreApplication::exit(0); }

}  // namespace pelorix::platform::views

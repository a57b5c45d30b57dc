#pragma once

#include <QObject>

#include "platform/Application.h"

class QWidget;

namespace pelorix::platform::views {

// The application's windowing side on Qt: an accessory application (no taskbar entry: every
// window is a tool or dock window, and closing the last window does not quit), the main menu's
// key equivalents as application-wide shortcuts on a host widget that stays shown (the status
// bar panel), and leaving the event loop. Tells the application when the loop runs.
class QtApplicationHost final : public QObject, public ApplicationHost {
    Q_OBJECT

public:
    explicit QtApplicationHost(QWidget& shortcutHost);

    // Asks `application` to finish launching on the event loop's first turn.
    void launchWhenRunning(Application& application);

    void setAccessoryPolicy() override;
    void installMainMenu(const Menu& menu) override;
    void exitEventLoop() override;

private:
    QWidget& shortcutHost_;
};

}  // namespace pelorix::platform::views

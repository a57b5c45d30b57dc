#pragma once

#include <QAccessibleObject>
#include <QObjectList>

namespace pelorix::platform::views {

// The application as assistive tools see it: every window it shows, popups included. Qt lists
// no popup among the application's windows, although it names the application as the parent of
// every popup but a menu opened from a menu bar or another menu: a popover opened from a status
// item, or the item's context menu, could then be reached only through focus events and never by
// walking the tree. Here a shown popup whose parent is the application is one of its windows.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // Makes the running application answer assistive tools through this interface, replacing the
    // one Qt may already have handed out. Call after the application object exists.
    static void install();

private:
    static QObjectList windows();
};

}  // namespace pelorix::platform::views

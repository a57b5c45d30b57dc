/*
 * Checks which top-level windows the application's accessible object lists as its children while a
 * popup and menus open and close. The custom object is installed first and fetched through Qt, and
 * every later check asks that same object again, so the list has to follow visibility. Parent and
 * index lookups are compared too, as both directions must agree.
 */
#include "platform/views/ApplicationAccessible.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Walks the children by index as an accessibility client would, so a count that disagrees with
// child() would give a null pointer here.
std::vector<QObject*> windowsOf(QAccessibleInterface& application) {
    std::vector<QObject*> windows;
    for (int i = 0; i < application.childCount(); ++i) windows.push_back(application.child(i)->object());
    return windows;
}

bool lists(QAccessibleInterface& application, const QWidget& window) {
    const auto windows = windowsOf(application);
    return std::find(windows.begin(), windows.end(), &window) != windows.end();
}

TEST(ApplicationAccessible, ListsAShownPopupOfItsOwnAmongTheApplicationsWindows) {
    // Comes before the query because Qt caches the interface it creates for an object.
    ApplicationAccessible::install();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    ASSERT_NE(dynamic_cast<ApplicationAccessible*>(application), nullptr);

    QWidget bar;
    bar.setWindowTitle(QStringLiteral("Pelorix"));
    bar.show();
    // Has no parent widget, so it can be reached only as a child of the application.
    QWidget popover(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popover.setAccessibleName(QStringLiteral("CPU"));
    popover.resize(320, 470);
    EXPECT_TRUE(lists(*application, bar));
    EXPECT_FALSE(lists(*application, popover)) << "not shown yet";

    popover.show();
    ASSERT_TRUE(lists(*application, popover));
    EXPECT_TRUE(lists(*application, bar));
    QAccessibleInterface* popoverAccessible = QAccessible::queryAccessibleInterface(&popover);
    const int index = application->indexOfChild(popoverAccessible);
    ASSERT_GE(index, 0);
    EXPECT_EQ(application->child(index)->object(), &popover);
    EXPECT_EQ(popoverAccessible->parent()->object(), QCoreApplication::instance());
    EXPECT_EQ(application->child(index)->text(QAccessible::Name), QStringLiteral("CPU"));

    // A context menu is a window of the application too; a menu opened from another menu
    // belongs to that menu, as Qt has it, and is not listed twice.
    QMenu menu(&bar);
    QMenu* submenu = menu.addMenu(QStringLiteral("More"));
    submenu->addAction(QStringLiteral("Settings…"));
    menu.popup(QPoint(0, 24));
    submenu->popup(QPoint(100, 24));
    ASSERT_TRUE(menu.isVisible() && submenu->isVisible());
    EXPECT_TRUE(lists(*application, menu));
    EXPECT_FALSE(lists(*application, *submenu));
    // Closed from the inside out, leaving the popover as the only popup for the final checks.
    submenu->close();
    menu.close();

    // Closing hides the widget without destroying it, so popoverAccessible can still be looked up
    // and must now give -1.
    popover.close();
    EXPECT_FALSE(lists(*application, popover));
    EXPECT_EQ(application->indexOfChild(popoverAccessible), -1);
    // Indexes just past the end and below zero must give null.
    EXPECT_EQ(application->child(application->childCount()), nullptr);
    EXPECT_EQ(application->child(-1), nullptr);
}

}  // namespace
}  // namespace pelorix::platform::views

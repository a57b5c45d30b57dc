/*
 * Changes plain Qt widgets through the accessibility helpers and then asks Qt's own accessibility
 * interface what a screen reader would be told. Each test builds a widget, applies a helper, and
 * checks the role, name, value, state or actions that result. All of them need the application
 * object that the global test environment is there to provide.
 */
#include "platform/views/AccessibleForms.h"

#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment, so it is not deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The interface belongs to Qt's cache and must not be deleted by the caller.
QAccessibleInterface* accessibleOf(QWidget& widget) { return QAccessible::queryAccessibleInterface(&widget); }

TEST(AccessibleForms, AHeadingHasTheHeadingRoleAndItsTextAsName) {
    QLabel heading(QStringLiteral("Top Processes"));
    markAsHeading(heading);
    EXPECT_EQ(accessibleOf(heading)->role(), QAccessible::Heading);
    EXPECT_EQ(accessibleOf(heading)->text(QAccessible::Name), QStringLiteral("Top Processes"));
    EXPECT_TRUE(accessibleOf(heading)->text(QAccessible::Description).isEmpty());
}

// A sensor's row: read by its own name, without the labels it is drawn with, and still pressed.
TEST(AccessibleForms, ARowThatIsOneThingHidesItsPartsAndKeepsItsPress) {
    QPushButton row;
    // The layout makes both labels children of the row, so the row deletes them. They remain real
    // child widgets while the accessible child count below is expected to be zero.
    auto* layout = new QHBoxLayout(&row);
    layout->addWidget(new QLabel(QStringLiteral("CPU Package")));
    layout->addWidget(new QLabel(QStringLiteral("54 °C")));
    row.setAccessibleName(QStringLiteral("CPU Package, 54 degrees"));
    presentAsOneElement(row, QAccessible::Button);
    int presses = 0;
    QObject::connect(&row, &QPushButton::clicked, [&] { ++presses; });

    QAccessibleInterface* accessible = accessibleOf(row);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("CPU Package, 54 degrees"));
    EXPECT_EQ(accessible->childCount(), 0);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // Goes through the accessible action instead of click(), proving that a press from assistive
    // technology still reaches the clicked signal.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1);
}

TEST(AccessibleForms, APickerIsNamedByWhatItPicksAndValuedByItsChoice) {
    QComboBox picker;
    picker.addItems({QStringLiteral("1 minute"), QStringLiteral("5 minutes")});
    picker.setAccessibleName(QStringLiteral("Recent throughput history window"));
    presentAsLabelledPicker(picker);
    // The choice changes after the helper has run, so the value must follow the current index and
    // not one captured earlier.
    picker.setCurrentIndex(1);
    QAccessibleInterface* accessible = accessibleOf(picker);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Recent throughput history window"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("5 minutes"));
    EXPECT_EQ(accessible->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::showMenuAction()});
}

TEST(AccessibleForms, ASelectedCellSaysSo) {
    QPushButton day(QStringLiteral("9"));
    presentAsOneElement(day, QAccessible::Button);
    setAccessiblySelected(day, false);
    // An unselected cell is still reported as selectable, which tells it apart from a button that
    // has no selection state.
    EXPECT_TRUE(accessibleOf(day)->state().selectable);
    EXPECT_FALSE(accessibleOf(day)->state().selected);
    setAccessiblySelected(day, true);
    EXPECT_TRUE(accessibleOf(day)->state().selected);
}

}  // namespace
}  // namespace pelorix::platform::views

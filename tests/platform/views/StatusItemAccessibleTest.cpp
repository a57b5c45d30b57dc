/*
 * Checks what assistive tools see of a status item and what happens when they press it. An item
 * with plain content is a single button, while one whose content holds marked controls becomes a
 * group with those controls as its children. A press through the action interface closes an open
 * popup at once and posts the click, so the tests flush the event queue before they read the
 * recorded clicks. Click positions are the centre of the pressed thing, in the item's coordinates.
 */
#include "platform/views/StatusItemAccessible.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemWidget.h"
#include "platform/views/WidgetContent.h"
#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Widgets that a test marks as controls are answered the way the views layer answers The
// Ambrel's segments.
constexpr const char* controlProperty = "statusItemControlForTest";

QAccessibleInterface* testControls(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // An unmarked widget gets null, so Qt tries the remaining factories and plain drawing parts
    // are not taken for controls.
    if (widget == nullptr || !widget->property(controlProperty).toBool()) return nullptr;
    return new StatusItemControlAccessible(widget);
}

// A drawing with parts of its own, as a status view has: a label, a symbol, a bar.
QWidget* drawingWithParts() {
    auto* drawing = new QWidget;
    new QLabel(QStringLiteral("12%"), drawing);
    new QWidget(drawing);
    new QWidget(drawing);
    return drawing;
}

QWidget* control(QWidget& parent, const QString& name, QRect frame) {
    auto* widget = new QWidget(&parent);
    widget->setProperty(controlProperty, true);
    widget->setAccessibleName(name);
    widget->setGeometry(frame);
    // A drawn part inside the control, there to show that a control reports no children of its
    // own.
    new QLabel(QStringLiteral("drawn"), widget);
    return widget;
}

class StatusItemAccessibleTest : public ::testing::Test {
protected:
    StatusItemAccessibleTest() {
        // The constructor runs for each test but the factory list belongs to the process, so it is
        // installed once.
        static const bool installed = [] {
            QAccessible::installFactory(testControls);
            return true;
        }();
        (void)installed;
        panel.resize(600, 24);
        panel.show();
    }
    // Runs while the panel still exists, so a popup left open by a failed test does not outlast it
    // or reach the next test.
    ~StatusItemAccessibleTest() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    std::unique_ptr<StatusItem> makeItem(double length, QWidget* content) {
        auto item = panel.makeItem("Quarvel.CPUUsageIndicator", length);
        item->setContent(WidgetContent::wrap(content));
        // Capturing this is sound because the items are locals of a test body and are destroyed
        // before the fixture.
        item->setClickHandler([this](const StatusItemClick& click) { clicks.push_back(click); });
        return item;
    }
    // Qt keeps the returned interface in its own cache, so callers must not delete it.
    static QAccessibleInterface* accessibleOf(const std::unique_ptr<StatusItem>& item) {
        return QAccessible::queryAccessibleInterface(static_cast<StatusItemWidget*>(item.get()));
    }

    StatusBarPanel panel;
    std::vector<StatusItemClick> clicks;
};

TEST_F(StatusItemAccessibleTest, AnItemIsALabelledPushButtonWhosePressIsAPlainClickOnIt) {
    auto item = makeItem(30, drawingWithParts());
    item->setAccessibilityLabel("CPU usage 12 percent");
    QAccessibleInterface* accessible = accessibleOf(item);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("CPU usage 12 percent"));
    // What the item draws is not for the tree: nothing unnamed under the button.
    EXPECT_EQ(accessible->childCount(), 0);
    // Asking for a child that is not there gives null, in line with the count of zero.
    EXPECT_EQ(accessible->child(0), nullptr);
    EXPECT_EQ(accessible->parent()->object(), &panel);

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(clicks.empty()) << "the click comes from the event loop, as the pointer's does";
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(clicks.size(), 1U);
    EXPECT_EQ(clicks[0].button, MouseButton::left);
    EXPECT_EQ(clicks[0].modifiers, noModifier);
    // The centre of the item, which is 30 wide and 24 high: 30 / 2 = 15 and 24 / 2 = 12.
    EXPECT_EQ(clicks[0].location.x, 15);
    EXPECT_EQ(clicks[0].location.y, 12);

    // Other actions are not ours to answer.
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QCoreApplication::sendPostedEvents();
    // Still the one click from the press: the show-menu action has added none.
    EXPECT_EQ(clicks.size(), 1U);
}

TEST_F(StatusItemAccessibleTest, AnItemHoldingControlsIsAGroupOfThemAndEachPressesItsOwnPlace) {
    auto* container = new QWidget;
    container->setAccessibleName(QStringLiteral("The Ambrel"));
    auto* inner = new QWidget(container);  // a control may sit deeper than the content itself
    // Placed at the container's origin, so positions inside it are the same as positions in the
    // item.
    inner->setGeometry(0, 0, 44, 24);
    QWidget* first = control(*container, QStringLiteral("Memory usage 40 percent"), {2, 0, 14, 24});
    QWidget* second = control(*inner, QStringLiteral("Startup Disk, 10 gigabytes used"), {18, 0, 24, 24});
    QWidget* removed = control(*container, QStringLiteral("gone"), {42, 0, 2, 24});
    // Hidden explicitly, so it must be missing from the children: the count below is 2, and its
    // index is -1.
    removed->hide();
    auto item = makeItem(44, container);
    QAccessibleInterface* accessible = accessibleOf(item);
    ASSERT_NE(accessible, nullptr);

    EXPECT_EQ(accessible->role(), QAccessible::Grouping);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("The Ambrel"))
        << "the content's name, without a label";
    EXPECT_TRUE(accessible->actionInterface()->actionNames().isEmpty()) << "a click on it is meant for a segment";
    ASSERT_EQ(accessible->childCount(), 2);
    QAccessibleInterface* firstAccessible = accessible->child(0);
    QAccessibleInterface* secondAccessible = accessible->child(1);
    EXPECT_EQ(firstAccessible->object(), first);
    EXPECT_EQ(secondAccessible->object(), second);
    // The index has to agree with child(), even though this control is nested one level deeper
    // than the first.
    EXPECT_EQ(accessible->indexOfChild(secondAccessible), 1);
    EXPECT_EQ(accessible->indexOfChild(QAccessible::queryAccessibleInterface(removed)), -1);
    for (QAccessibleInterface* segment : {firstAccessible, secondAccessible}) {
        EXPECT_EQ(segment->role(), QAccessible::Button);
        EXPECT_EQ(segment->parent()->object(), accessible->object()) << "the item, not the containers between";
        EXPECT_EQ(segment->childCount(), 0);
    }
    EXPECT_EQ(secondAccessible->text(QAccessible::Name), QStringLiteral("Startup Disk, 10 gigabytes used"));

    // Pressed in reverse order, so the clicks show which control was pressed and not merely the
    // order of the children.
    secondAccessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    firstAccessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(clicks.size(), 2U);
    // The second control starts at 18 and is 24 wide: 18 + 12 = 30.
    EXPECT_EQ(clicks[0].location.x, 30);
    // The first control starts at 2 and is 14 wide: 2 + 7 = 9. The centre of the whole item would
    // be 22.
    EXPECT_EQ(clicks[1].location.x, 9);
    EXPECT_EQ(clicks[1].location.y, 12);
    EXPECT_EQ(clicks[1].button, MouseButton::left);

    // A label of the item's own comes first.
    item->setAccessibilityLabel("Monitors");
    // The same interface gives the new name, so the name is worked out when asked for; the
    // container's name serves only while the item has no label.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Monitors"));
}

TEST_F(StatusItemAccessibleTest, APressClosesTheOpenPopupBeforeTheItemHearsOfIt) {
    auto item = makeItem(30, drawingWithParts());
    auto& widget = *static_cast<StatusItemWidget*>(item.get());
    QWidget popover(nullptr, Qt::Popup);
    popover.resize(100, 100);
    bool popoverOpenAtClick = false;
    // Replaces the handler from makeItem, so it has to record the click itself as well as the
    // popup's state at that moment.
    item->setClickHandler([&](const StatusItemClick& click) {
        popoverOpenAtClick = popover.isVisible();
        clicks.push_back(click);
    });
    popover.show();
    ASSERT_EQ(QApplication::activePopupWidget(), &popover);

    accessibleOf(item)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Checked before the queue is flushed: the popup closes within the action itself, ahead of the
    // posted click.
    EXPECT_FALSE(popover.isVisible());
    QCoreApplication::sendPostedEvents();
    // Proves the handler ran; otherwise the flag below would be false merely because it was never
    // set.
    ASSERT_EQ(clicks.size(), 1U);
    EXPECT_FALSE(popoverOpenAtClick);

    // The item's own menu gives way the same way.
    widget.popUpMenu(Menu("", {MenuItem::withAction("Settings…", [] {})}), {0, 24});
    ASSERT_NE(widget.openMenu(), nullptr);
    ASSERT_TRUE(widget.openMenu()->isVisible());
    accessibleOf(item)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::sendPostedEvents();
    // The item may have dropped its menu or only hidden it, and either counts as closed.
    EXPECT_TRUE(widget.openMenu() == nullptr || !widget.openMenu()->isVisible());
    EXPECT_EQ(clicks.size(), 2U);
}

}  // namespace
}  // namespace pelorix::platform::views

// Two modules in the real status bar, driven the way a user drives them: the pointer resting on
// an item or an Ambrel segment until Qt shows its tooltip, and presses that Qt's own popup
// handling routes while a popover is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <chrono>

#include "platform/views/ApplicationAccessible.h"
#include "tests/Pelorix/modules/views/StatusBarUser.h"

namespace pelorix::views {
namespace {

using namespace std::chrono_literals;

TEST(StatusBarUserPath, HoveringAnItemShowsItsTooltipAlthoughThePanelIsNeverActive) {
    StatusBarUser user;
    ASSERT_NE(user.firstItem(), nullptr);
    // Another window is the active one, as always on a desktop: the panel never takes focus.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    StatusBarUser::settle();
    ASSERT_FALSE(user.bar.isActiveWindow());
    EXPECT_EQ(StatusBarUser::toolTipAfterHovering(user.firstItem(), {10, 12}), QStringLiteral("First usage: 10%"));
    EXPECT_EQ(StatusBarUser::toolTipAfterHovering(user.secondItem(), {10, 12}), QStringLiteral("Second usage: 90%"));
}

TEST(StatusBarUserPath, EachAmbrelSegmentShowsItsOwnTooltip) {
    StatusBarUser user;
    user.moveBothIntoTheAmbrel();
    StatusItemWidget* ambrel = user.ambrelItem();
    ASSERT_NE(ambrel, nullptr);
    const auto first = user.ambrel.segmentAnchor(StandaloneIndicator::identity);
    const auto second = user.ambrel.segmentAnchor(SecondIndicator::identity);
    ASSERT_TRUE(first && second);
    auto middleOf = [](const PopoverAnchor& anchor) { return QPoint(int(anchor.rect.x + anchor.rect.width / 2), 12); };
    EXPECT_EQ(StatusBarUser::toolTipAfterHovering(ambrel, middleOf(*first)), QStringLiteral("First usage: 10%"));
    EXPECT_EQ(StatusBarUser::toolTipAfterHovering(ambrel, middleOf(*second)), QStringLiteral("Second usage: 90%"));
}

TEST(StatusBarUserPath, TheClickThatClosesAPopoverReachesTheItemUnderThePointer) {
    StatusBarUser user;
    StatusBarUser::click(user.firstItem(), Qt::LeftButton);
    ASSERT_TRUE(user.first.isPopoverOpen());
    ASSERT_EQ(QApplication::activePopupWidget(), user.first.host()->popoverWindow());

    // One click on the other item: the first popover closes and the second one opens.
    StatusBarUser::click(user.secondItem(), Qt::LeftButton);
    EXPECT_FALSE(user.first.isPopoverOpen());
    ASSERT_TRUE(user.second.isPopoverOpen());
    EXPECT_TRUE(user.secondItem()->isHighlighted());
    EXPECT_FALSE(user.firstItem()->isHighlighted());

    // A right click or a Control-click on the other item: its menu, in one click.
    for (auto [button, modifiers] : {std::pair{Qt::RightButton, Qt::KeyboardModifiers()},
                                     std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        user.queue.advance(1s);
        if (!user.second.isPopoverOpen()) StatusBarUser::click(user.secondItem(), Qt::LeftButton);
        ASSERT_TRUE(user.second.isPopoverOpen());
        StatusBarUser::click(user.firstItem(), button, modifiers);
        EXPECT_FALSE(user.second.isPopoverOpen());
        QMenu* menu = user.firstItem()->openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        menu->close();
        StatusBarUser::settle();
    }

    // A click on the popover's own item closes it and does not open it again.
    user.queue.advance(1s);
    StatusBarUser::click(user.firstItem(), Qt::LeftButton);
    ASSERT_TRUE(user.first.isPopoverOpen());
    StatusBarUser::click(user.firstItem(), Qt::LeftButton);
    EXPECT_FALSE(user.first.isPopoverOpen());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(StatusBarUserPath, AScreenReaderPressesAnItemAndFindsItsPopoverWithTheKeyboardInIt) {
    platform::views::ApplicationAccessible::install();
    StatusBarUser user;
    QAccessibleInterface* first = StatusBarUser::accessibleOf(user.firstItem());
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("label First usage: 10%"));
    EXPECT_EQ(first->childCount(), 0) << "the status view draws; it is not read";

    StatusBarUser::pressThroughAssistiveTools(first);
    ASSERT_TRUE(user.first.isPopoverOpen());
    QWidget* popover = user.first.host()->popoverWindow();
    ASSERT_TRUE(StatusBarUser::isApplicationWindow(popover));
    EXPECT_EQ(StatusBarUser::accessibleOf(popover)->text(QAccessible::Name), QStringLiteral("CPU"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), popover);
    EXPECT_TRUE(user.firstItem()->isHighlighted());

    // The other item's press does what a click there does: this popover gives way to that one.
    user.queue.advance(1s);
    StatusBarUser::pressThroughAssistiveTools(StatusBarUser::accessibleOf(user.secondItem()));
    EXPECT_FALSE(user.first.isPopoverOpen());
    EXPECT_FALSE(StatusBarUser::isApplicationWindow(popover));
    ASSERT_TRUE(user.second.isPopoverOpen());
    EXPECT_TRUE(StatusBarUser::isApplicationWindow(user.second.host()->popoverWindow()));

    // And a press on the item of the open popover closes it, as a click does.
    user.queue.advance(1s);
    StatusBarUser::pressThroughAssistiveTools(StatusBarUser::accessibleOf(user.secondItem()));
    EXPECT_FALSE(user.second.isPopoverOpen());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(StatusBarUserPath, TheAmbrelReadsAsAGroupOfSegmentButtonsThatOpenTheirOwnPopovers) {
    platform::views::ApplicationAccessible::install();
    StatusBarUser user;
    user.moveBothIntoTheAmbrel();
    QAccessibleInterface* ambrel = StatusBarUser::accessibleOf(user.ambrelItem());
    ASSERT_NE(ambrel, nullptr);
    EXPECT_EQ(ambrel->role(), QAccessible::Grouping);
    EXPECT_EQ(ambrel->text(QAccessible::Name), QStringLiteral("The Ambrel"));
    ASSERT_EQ(ambrel->childCount(), 2);
    QAccessibleInterface* second = ambrel->child(1);
    EXPECT_EQ(second->role(), QAccessible::Button);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("label Second usage: 90%"));
    EXPECT_EQ(second->childCount(), 0);
    EXPECT_EQ(second->parent()->object(), user.ambrelItem());

    StatusBarUser::pressThroughAssistiveTools(second);
    EXPECT_FALSE(user.first.isPopoverOpen());
    ASSERT_TRUE(user.second.isPopoverOpen());
    EXPECT_TRUE(StatusBarUser::isApplicationWindow(user.second.host()->popoverWindow()));
}

}  // namespace
}  // namespace pelorix::views

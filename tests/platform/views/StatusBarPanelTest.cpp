/*
 * Drives the status strip and its items with synthetic Qt events and checks placement, clicks,
 * menus, change notifications and lifetimes. The panel lays items out from the right with the
 * newest leftmost, while the caller owns each item through the returned pointer, so resetting that
 * pointer takes the item off the strip. A click is a press and release on the item, and its
 * handler runs from the event queue, so the queue must be flushed before anything is asserted. The
 * last test reverses the usual order and destroys the panel first.
 */
#include "platform/views/StatusBarPanel.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "platform/views/StatusItemWidget.h"
#include "platform/views/WidgetContent.h"
#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Keeps the order of panel.items(), which the tests expect to run from left to right.
std::vector<std::string> namesOf(const StatusBarPanel& panel) {
    std::vector<std::string> names;
    for (auto* item : panel.items()) names.push_back(item->autosaveName());
    return names;
}

void click(QWidget& target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF at = {5, 5}) {
    QMouseEvent down(QEvent::MouseButtonPress, at, target.mapToGlobal(at), button, button, modifiers);
    QApplication::sendEvent(&target, &down);
    // On release the button is named as the one that changed, but no longer as held, which is how
    // Qt reports a real release.
    QMouseEvent up(QEvent::MouseButtonRelease, at, target.mapToGlobal(at), button, Qt::NoButton, modifiers);
    QApplication::sendEvent(&target, &up);
    // The handler runs here and not inside the release. It may destroy the target, so nothing may
    // use the target after this line.
    QCoreApplication::sendPostedEvents();
}

class StatusBarPanelTest : public ::testing::Test {
protected:
    StatusBarPanelTest() { panel.resize(600, 24); }
    StatusBarPanel panel;
};

TEST_F(StatusBarPanelTest, PlacesNewItemsLeftOfOlderOnesAndRightAligns) {
    auto date = panel.makeItem("Quarvel.MenuBarDate", 80);
    auto cpu = panel.makeItem("Quarvel.CPUUsageIndicator", 30);
    EXPECT_EQ(namesOf(panel), (std::vector<std::string>{"Quarvel.CPUUsageIndicator", "Quarvel.MenuBarDate"}));

    auto* dateWidget = static_cast<StatusItemWidget*>(date.get());
    auto* cpuWidget = static_cast<StatusItemWidget*>(cpu.get());
    // Worked from the right edge: the panel is 600 wide, the margin stays free, and the item's 80
    // come before it.
    EXPECT_EQ(dateWidget->geometry(), QRect(600 - StatusBarPanel::trailingMargin - 80, 0, 80, 24));
    // QRect::right() is the last column inside the rectangle, hence the + 1: a rectangle at 100
    // with width 30 has right() 129 and ends at 130.
    EXPECT_EQ(cpuWidget->geometry().right() + 1 + StatusBarPanel::itemSpacing, dateWidget->geometry().left());

    // The item grows to the left: its right edge stays one spacing short of the date.
    cpu->setLength(50);
    EXPECT_EQ(cpuWidget->geometry().width(), 50);
    EXPECT_EQ(cpuWidget->geometry().right() + 1 + StatusBarPanel::itemSpacing, dateWidget->geometry().left());
}

TEST_F(StatusBarPanelTest, ItemAddedAgainReturnsToItsPlaceAndDestroyingRemovesIt) {
    auto date = panel.makeItem("Quarvel.MenuBarDate", 80);
    auto network = panel.makeItem("Quarvel.NetworkSpeedIndicator", 40);
    auto cpu = panel.makeItem("Quarvel.CPUUsageIndicator", 30);

    network.reset();
    EXPECT_EQ(namesOf(panel), (std::vector<std::string>{"Quarvel.CPUUsageIndicator", "Quarvel.MenuBarDate"}));

    // A name seen for the first time would go leftmost. This one returns to the middle, so the
    // panel has to remember a name's place after its item is gone.
    network = panel.makeItem("Quarvel.NetworkSpeedIndicator", 40);
    EXPECT_EQ(namesOf(panel), (std::vector<std::string>{"Quarvel.CPUUsageIndicator", "Quarvel.NetworkSpeedIndicator",
                                                         "Quarvel.MenuBarDate"}));
}

TEST_F(StatusBarPanelTest, ReportsClicksWithButtonModifiersAndLocation) {
    auto item = panel.makeItem("Quarvel.CPUUsageIndicator", 30);
    std::vector<StatusItemClick> clicks;
    item->setClickHandler([&](const StatusItemClick& click) { clicks.push_back(click); });
    auto& widget = *static_cast<StatusItemWidget*>(item.get());

    click(widget, Qt::LeftButton, Qt::NoModifier, {7, 9});
    click(widget, Qt::RightButton, Qt::NoModifier);
    click(widget, Qt::LeftButton, Qt::ControlModifier);
    // Qt's Meta modifier arrives as the command modifier and leaves the click primary, whereas
    // control in the click before makes it secondary.
    click(widget, Qt::LeftButton, Qt::MetaModifier);
    click(widget, Qt::MiddleButton, Qt::NoModifier);

    // A release without a press on the item (the press closed a popup elsewhere) is no click.
    QMouseEvent stray(QEvent::MouseButtonRelease, QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &stray);
    QCoreApplication::sendPostedEvents();

    // The left, right, control and meta clicks make four; the middle button and the lone release
    // add nothing.
    ASSERT_EQ(clicks.size(), 4U);
    EXPECT_FALSE(clicks[0].isSecondary());
    EXPECT_EQ(clicks[0].location, (Point{7, 9}));
    EXPECT_TRUE(clicks[1].isSecondary());
    EXPECT_TRUE(clicks[2].isSecondary());
    EXPECT_TRUE(clicks[3].hasModifier(commandModifier));
    EXPECT_FALSE(clicks[3].isSecondary());
}

TEST_F(StatusBarPanelTest, ClickHandlerMayRemoveItsOwnItem) {
    auto item = panel.makeItem("Quarvel.CPUUsageIndicator", 30);
    int clicks = 0;
    item->setClickHandler([&](const StatusItemClick&) {
        ++clicks;
        // This destroys the item whose click is being delivered, and possibly the running closure
        // with it, so it comes after the count. The delivering code must not touch the item once
        // the handler returns.
        item.reset();
    });
    click(*static_cast<StatusItemWidget*>(item.get()), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(panel.items().empty());
}

TEST_F(StatusBarPanelTest, ContentFillsTheItemAndLeavesClicksToIt) {
    auto item = panel.makeItem("Quarvel.CPUUsageIndicator", 30);
    auto* label = new QLabel(QStringLiteral("42%"));
    item->setContent(WidgetContent::wrap(label));
    // Changing the length after the content is set shows that the content follows later resizes,
    // not only the first fit.
    item->setLength(44);

    // As a child widget the label is deleted by Qt along with the item, so the test does not
    // delete it.
    EXPECT_EQ(label->parentWidget(), static_cast<StatusItemWidget*>(item.get()));
    EXPECT_EQ(label->geometry(), QRect(0, 0, 44, 24));
    // Without this attribute Qt would offer the mouse events to the label first, and the item
    // would get only what the label passed on.
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(StatusBarPanelTest, MenuOpensUnderTheItemHighlightedUntilItCloses) {
    panel.show();
    auto item = panel.makeItem("Quarvel.MenuBarDate", 80);
    int settings = 0;
    Menu menu("", {MenuItem::withAction("Settings…", [&] { ++settings; }, ","), MenuItem::separator(),
                   MenuItem::withAction("Quit Pelorix", [] {}, "q")});
    // The call returns while the menu is still open, which lets the test inspect the menu and the
    // highlight.
    item->popUpMenu(menu, {0, item->height() + 4});

    auto& widget = *static_cast<StatusItemWidget*>(item.get());
    ASSERT_NE(widget.openMenu(), nullptr);
    EXPECT_TRUE(item->isHighlighted());
    const auto actions = widget.openMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Settings…"));
    EXPECT_TRUE(actions[1]->isSeparator());
    actions[0]->trigger();
    EXPECT_EQ(settings, 1);

    // Triggering an action from code does not close a QMenu, so the highlight lasts until this
    // call.
    widget.openMenu()->close();
    EXPECT_FALSE(item->isHighlighted());
}

// A native Wayland compositor refuses a popup that does not touch its parent window: the menu
// asked for a little below the item starts on the strip's bottom row instead.
TEST_F(StatusBarPanelTest, MenuTouchesTheStripItBelongsTo) {
    panel.show();
    auto item = panel.makeItem("Quarvel.MenuBarDate", 80);
    item->popUpMenu(Menu("", {MenuItem::withAction("Quit Pelorix", [] {}, "q")}), {0, item->height() + 4});
    QMenu* menu = static_cast<StatusItemWidget*>(item.get())->openMenu();
    ASSERT_NE(menu, nullptr);
    const QRect strip = panel.geometry();
    // QRect::bottom() is the last row inside the strip: a 24 high strip at y 0 gives 23, although
    // the menu was asked for at 24 + 4 = 28.
    EXPECT_EQ(menu->geometry().top(), strip.bottom());
    EXPECT_EQ(menu->geometry().left(), static_cast<StatusItemWidget*>(item.get())->mapToGlobal(QPoint(0, 0)).x());
    menu->close();
}

TEST_F(StatusBarPanelTest, AMenuActionMayRemoveTheItemThatShowsTheMenu) {
    panel.show();
    auto item = panel.makeItem("Quarvel.CPUUsageIndicator", 40);
    item->popUpMenu(Menu("", {MenuItem::withAction("Move to The Ambrel", [&] { item.reset(); })}),
                    {0, item->height() + 4});
    // A QPointer becomes null when its object is deleted, so the menu's end can be checked without
    // reading a dangling pointer.
    QPointer<QMenu> menu = static_cast<StatusItemWidget*>(item.get())->openMenu();
    ASSERT_TRUE(menu);
    const QPoint at = menu->actionGeometry(menu->actions().at(0)).center();
    // Mouse events are used instead of trigger() so that QMenu's own release handling is still on
    // the stack when the action destroys the item.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), menu->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), menu->mapToGlobal(QPointF(at)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &up);  // runs the action, which destroys the item
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(namesOf(panel).empty());
    // A menu inside its own event handler can only be deleted later. Deferred deletes wait for an
    // event loop, and none is running here, so they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
}

// Owners give the tooltip and label with every sample: only a change may reach Qt, which sends a
// change event (and an accessibility update) each time it is told.
TEST_F(StatusBarPanelTest, OnlyAChangedTooltipOrLabelReachesQt) {
    auto item = panel.makeItem("Quarvel.CPUUsageIndicator", 30);
    auto* widget = dynamic_cast<StatusItemWidget*>(item.get());
    ASSERT_NE(widget, nullptr);
    struct ChangeCounter : QObject {
        int toolTipChanges = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ToolTipChange) ++toolTipChanges;
            // False lets the event continue to the widget, so counting does not alter what is
            // being tested.
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    struct Step {
        std::optional<std::string> toolTip;
        int changesAfter;
        std::optional<std::string> shown;
    };
    // The count is a running total. Repeating "CPU: 4%" leaves it at 1 and clearing makes it 3;
    // the empty string then changes nothing, because it also means no tooltip.
    const std::vector<Step> steps{{"CPU: 4%", 1, "CPU: 4%"}, {"CPU: 4%", 1, "CPU: 4%"}, {"CPU: 5%", 2, "CPU: 5%"},
                                  {std::nullopt, 3, std::nullopt}, {"", 3, std::nullopt}, {"CPU: 5%", 4, "CPU: 5%"}};
    for (const auto& step : steps) {
        item->setToolTip(step.toolTip);
        EXPECT_EQ(counter.toolTipChanges, step.changesAfter) << step.toolTip.value_or("(none)");
        EXPECT_EQ(item->toolTip(), step.shown);
    }
    item->setAccessibilityLabel("CPU usage 5 percent");
    item->setAccessibilityLabel("CPU usage 5 percent");
    EXPECT_EQ(widget->accessibleName(), QStringLiteral("CPU usage 5 percent"));
    item->setAccessibilityLabel("CPU usage 6 percent");
    EXPECT_EQ(widget->accessibleName(), QStringLiteral("CPU usage 6 percent"));
}

TEST(StatusBarPanelLifetime, ItemOutlivingThePanelIsDetachedNotDeleted) {
    auto panel = std::make_unique<StatusBarPanel>();
    auto item = panel->makeItem("Quarvel.MenuBarDate", 80);
    // The caller's pointer still owns the item, so the panel must release it without deleting it,
    // or it would be deleted twice.
    panel.reset();
    item->setLength(90);
    EXPECT_EQ(item->length(), 90);
    // Without a strip the item has no place on screen, yet it still stores its length.
    EXPECT_TRUE(item->screenFrame().isEmpty());
}

}  // namespace
}  // namespace pelorix::platform::views

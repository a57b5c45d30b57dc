/*
 * Checks walking the status strip by keyboard: a visit starts at the leftmost item, arrow keys
 * move a mark over items and segments, and a press or Escape ends it. Key events go to the panel,
 * the mark is read back from the keyboard object and from the accessibility state, and resulting
 * clicks collect in the fixture's list. While a visit lasts the keyboard is grabbed, so the tests
 * also check that each ending releases it.
 */
#include "platform/views/StatusBarKeyboard.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemAccessible.h"
#include "platform/views/StatusItemWidget.h"
#include "platform/views/WidgetContent.h"
#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Widgets marked so are answered as the views layer answers The Ambrel's segments.
constexpr const char* segmentProperty = "stripKeyboardSegmentForTest";

QAccessibleInterface* testSegments(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null means the object is not ours, and Qt goes on to ask the other installed factories.
    if (widget == nullptr || !widget->property(segmentProperty).toBool()) return nullptr;
    return new StatusItemControlAccessible(widget);
}

QWidget* segment(QWidget& parent, const QString& name, QRect frame) {
    auto* widget = new QWidget(&parent);
    // Marked before anything asks for the widget's interface: Qt caches the answer per object, so
    // a later mark would go unnoticed.
    widget->setProperty(segmentProperty, true);
    widget->setAccessibleName(name);
    widget->setGeometry(frame);
    return widget;
}

struct Click {
    std::string item;
    MouseButton button;
    double x;
};

// A strip of a plain item (left) and an item holding two segments (right).
class StatusBarKeyboardTest : public ::testing::Test {
protected:
    StatusBarKeyboardTest() {
        // Factories are process-wide while this constructor runs for each test, so a
        // function-local static installs them once.
        static const bool installed = [] {
            QAccessible::installFactory(testSegments);
            installStatusItemAccessibility();
            return true;
        }();
        (void)installed;
        panel.resize(600, 24);
        panel.show();
        auto* segments = new QWidget;
        memory = segment(*segments, QStringLiteral("Memory"), {0, 0, 20, 24});
        disk = segment(*segments, QStringLiteral("Disk"), {30, 0, 30, 24});
        // Newer items go to the left, so making this one first puts it on the right. The walk is
        // then cpu, memory, disk, and the item holding the segments is not a stop itself.
        ambrel = make("Quarvel.Ambrel", 60, segments);
        cpu = make("Quarvel.CPU", 30, new QLabel(QStringLiteral("12%")));
        cpu->setAccessibilityLabel("CPU usage 12 percent");
        QApplication::processEvents();
    }
    // The body runs before the members are destroyed, so a popup left open is closed while the
    // panel and items still exist. It loops because popups can be stacked.
    ~StatusBarKeyboardTest() override {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    std::unique_ptr<StatusItem> make(const std::string& name, double length, QWidget* content) {
        auto item = panel.makeItem(name, length);
        item->setContent(WidgetContent::wrap(content));
        // The name is captured by value because the reference parameter may be gone by the time a
        // click arrives.
        item->setClickHandler([this, name](const StatusItemClick& click) {
            clicks.push_back({name, click.button, click.location.x});
        });
        return item;
    }
    // Sends the events straight to the panel, so no real window focus is needed. Processing the
    // queue afterwards lets a click caused by the key arrive before the caller checks for it.
    void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, pressed, modifiers);
        QApplication::sendEvent(&panel, &press);
        QKeyEvent release(QEvent::KeyRelease, pressed, modifiers);
        QApplication::sendEvent(&panel, &release);
        QApplication::processEvents();
    }
    // Asks the accessibility state, as a screen reader would, and not which widget has Qt's own
    // focus.
    static bool focusedForReaders(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->state().focused;
    }
    // The cast holds because the items come from StatusBarPanel, whose items are
    // StatusItemWidgets; a StatusItem from elsewhere would not qualify.
    QWidget* widgetOf(const std::unique_ptr<StatusItem>& item) { return static_cast<StatusItemWidget*>(item.get()); }

    // Declared first because the keyboard is built on it. Members are destroyed in reverse, so the
    // items and the keyboard go before the panel.
    StatusBarPanel panel;
    StatusBarKeyboard keyboard{panel};
    std::unique_ptr<StatusItem> ambrel;
    std::unique_ptr<StatusItem> cpu;
    QWidget* memory = nullptr;
    QWidget* disk = nullptr;
    std::vector<Click> clicks;
};

TEST_F(StatusBarKeyboardTest, TheKeyMarksTheFirstItemAndTheArrowsWalkItemsAndSegments) {
    EXPECT_FALSE(keyboard.isActive());
    keyboard.focusFirstItem();
    ASSERT_TRUE(keyboard.isActive());
    EXPECT_EQ(keyboard.marked(), widgetOf(cpu)) << "the leftmost item first";
    EXPECT_TRUE(focusedForReaders(widgetOf(cpu)));

    key(Qt::Key_Left);
    EXPECT_EQ(keyboard.marked(), widgetOf(cpu)) << "the first stays first";
    key(Qt::Key_Right);
    EXPECT_EQ(keyboard.marked(), memory) << "an item holding segments is walked through them";
    EXPECT_TRUE(focusedForReaders(memory));
    EXPECT_FALSE(focusedForReaders(widgetOf(cpu)));
    key(Qt::Key_Right);
    EXPECT_EQ(keyboard.marked(), disk);
    key(Qt::Key_Right);
    EXPECT_EQ(keyboard.marked(), disk) << "the last stays last";
    key(Qt::Key_Left);
    EXPECT_EQ(keyboard.marked(), memory);
    key(Qt::Key_A);
    EXPECT_EQ(keyboard.marked(), memory) << "other keys change nothing";
    EXPECT_TRUE(clicks.empty());

    key(Qt::Key_Escape);
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_EQ(keyboard.marked(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << "the keyboard is given back";
    EXPECT_FALSE(focusedForReaders(memory));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(StatusBarKeyboardTest, ReturnSpaceAndTheMenuKeyPressTheMarkedOneAndGiveTheKeyboardBack) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int rights;
        MouseButton button;
    };
    // With 0 steps to the right the cpu item is marked, with 1 the memory segment. The rows thus
    // press both an item and a segment, each with either button.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 0, MouseButton::left},
        {Qt::Key_Space, Qt::NoModifier, 1, MouseButton::left},
        {Qt::Key_Menu, Qt::NoModifier, 1, MouseButton::right},
        {Qt::Key_F10, Qt::ShiftModifier, 0, MouseButton::right},
    };
    for (const auto& c : cases) {
        clicks.clear();
        // The previous row's press ended its visit, so each row has to start a new one, again from
        // the leftmost item.
        keyboard.focusFirstItem();
        for (int step = 0; step < c.rights; ++step) key(Qt::Key_Right);
        key(c.key, c.modifiers);
        EXPECT_FALSE(keyboard.isActive()) << c.key;
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << c.key;
        ASSERT_EQ(clicks.size(), 1U) << c.key;
        EXPECT_EQ(clicks[0].button, c.button) << c.key;
        if (c.rights == 0) {
            EXPECT_EQ(clicks[0].item, "Quarvel.CPU");
            // The item is 30 wide and is pressed at its centre, 30 / 2 = 15.
            EXPECT_DOUBLE_EQ(clicks[0].x, 15);
        } else {
            EXPECT_EQ(clicks[0].item, "Quarvel.Ambrel") << "the segment's item, at the segment's centre";
            // The memory segment spans 0 to 20 within its item, so its centre is 10; the centre of
            // the whole 60 wide item would be 30.
            EXPECT_DOUBLE_EQ(clicks[0].x, 10);
        }
    }
}

TEST_F(StatusBarKeyboardTest, AClickElsewhereEndsTheVisit) {
    keyboard.focusFirstItem();
    QWidget elsewhere;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The panel does not receive this event, so the keyboard has to notice presses sent to other
    // widgets.
    QApplication::sendEvent(&elsewhere, &press);
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

}  // namespace
}  // namespace pelorix::platform::views

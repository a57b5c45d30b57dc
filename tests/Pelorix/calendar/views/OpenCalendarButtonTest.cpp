#include "Pelorix/calendar/views/OpenCalendarButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

void press(QWidget& widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &up);
}

TEST(OpenCalendarButtonTest, SpaceAndReturnOpenLikeAClickButNotWithCommandKeysOrWhenDisabled) {
    OpenCalendarButton button;
    int opens = 0;
    button.setAction([&] { ++opens; });
    struct Case {
        const char* name;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool enabled;
        int opens;
    };
    const std::vector<Case> cases = {
        {"Return", Qt::Key_Return, "\r", Qt::NoModifier, true, 1},
        {"Space", Qt::Key_Space, " ", Qt::NoModifier, true, 1},
        {"Shift-Return", Qt::Key_Return, "\r", Qt::ShiftModifier, true, 1},
        {"Control-Space", Qt::Key_Space, " ", Qt::ControlModifier, true, 0},
        {"Alt-Space", Qt::Key_Space, " ", Qt::AltModifier, true, 0},
        {"Meta-Return", Qt::Key_Return, "\r", Qt::MetaModifier, true, 0},
        {"two characters from an input method", Qt::Key_unknown, "  ", Qt::NoModifier, true, 0},
        {"a letter", Qt::Key_A, "a", Qt::NoModifier, true, 0},
        {"disabled Return", Qt::Key_Return, "\r", Qt::NoModifier, false, 0},
        {"disabled Space", Qt::Key_Space, " ", Qt::NoModifier, false, 0},
    };
    for (const Case& c : cases) {
        opens = 0;
        button.setEnabled(c.enabled);
        press(button, c.key, c.text, c.modifiers);
        EXPECT_EQ(opens, c.opens) << c.name;
    }
}

TEST(OpenCalendarButtonTest, IsA24PointSymbolWithItsNameAndFiresTheLatestAction) {
    OpenCalendarButton button;
    button.resize(60, 10);
    EXPECT_EQ(button.size(), QSize(24, 24));
    EXPECT_EQ(button.sizeHint(), QSize(24, 24));
    EXPECT_EQ(button.toolTip(), "Open Calendar");
    EXPECT_EQ(button.accessibleName(), "Open Calendar");
    QImage ink = pelorix::testing::renderedInk(button);
    EXPECT_TRUE(pelorix::testing::hasInk(ink, QRect(6, 6, 12, 12)));
    EXPECT_FALSE(pelorix::testing::hasInk(ink, QRect(0, 0, 3, 3)));

    std::vector<int> fired;
    button.setAction([&] { fired.push_back(1); });
    button.setAction([&] { fired.push_back(2); });
    button.click();
    EXPECT_EQ(fired, std::vector<int>{2});
}

}  // namespace
}  // namespace pelorix::views

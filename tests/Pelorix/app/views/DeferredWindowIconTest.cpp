/*
 * Checks when the application-wide window icon gets filled in: it stays empty until a suitable
 * window is shown, and is then set once. Both tests read the result through
 * QApplication::windowIcon(), which outlives a single test, so the fixture empties it before and
 * after each one. The deferred object is built before show() is called, because the showing is
 * what it reacts to.
 */
#include "Pelorix/app/views/DeferredWindowIcon.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/QtTestApplication.h"

namespace pelorix::views {
namespace {

// Registered during static initialisation because googletest needs environments added before
// RUN_ALL_TESTS; googletest then owns the object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

const QString iconFile = QStringLiteral(":/AppIcon.svg");

std::unique_ptr<QWidget> topLevel(Qt::WindowFlags flags) {
    auto window = std::make_unique<QWidget>(nullptr, flags);
    window->resize(40, 30);
    return window;
}

class DeferredWindowIconTest : public ::testing::Test {
protected:
    void SetUp() override { QApplication::setWindowIcon(QIcon()); }
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }
};

TEST_F(DeferredWindowIconTest, OnlyAWindowWithATitleBarBringsTheIcon) {
    struct Case {
        const char* name;
        Qt::WindowFlags flags;
        bool bringsIcon;
    };
    const Case cases[] = {
        {"plain window", Qt::Window, true},
        {"dialog", Qt::Dialog, true},
        {"titled tool window (settings, detached popover)", Qt::Tool | Qt::WindowTitleHint, true},
        {"frameless tool window (the status strip)", Qt::Tool | Qt::FramelessWindowHint, false},
        {"popup (popover, menu)", Qt::Popup | Qt::FramelessWindowHint, false},
        {"tool tip", Qt::ToolTip, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties what the previous row set. Without this, the frameless tool window would find
        // the icon left by the titled one and fail.
        QApplication::setWindowIcon(QIcon());
        DeferredWindowIcon deferred(iconFile);
        auto window = topLevel(c.flags);
        window->show();
        EXPECT_EQ(!QApplication::windowIcon().isNull(), c.bringsIcon);
        if (c.bringsIcon) {
            // The window already carries it when it is shown, and it renders.
            EXPECT_FALSE(window->windowIcon().isNull());
            EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
        }
    }
}

TEST_F(DeferredWindowIconTest, NothingBeforeAWindowShowsAndNothingWatchedAfterTheFirst) {
    DeferredWindowIcon deferred(iconFile);
    auto child = std::make_unique<QWidget>();
    auto* inner = new QWidget(child.get());
    inner->show();  // a child shown while its window is hidden
    EXPECT_TRUE(QApplication::windowIcon().isNull());

    auto first = topLevel(Qt::Window);
    first->show();
    ASSERT_FALSE(QApplication::windowIcon().isNull());

    // Once given, the icon is never set again: the filter is gone.
    QApplication::setWindowIcon(QIcon());
    auto second = topLevel(Qt::Dialog);
    second->show();
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

}  // namespace
}  // namespace pelorix::views

/*
 * Drives a popover host through its whole life: shown under a status item, moved with it, dragged
 * off into a floating window, and closed in several ways. HostFixture supplies the host's
 * surroundings, counting its callbacks and queueing its deferred actions so that a test decides
 * when they run. Mouse and key events are delivered synchronously, so each effect can be checked
 * on the next line. Windows scheduled for deletion go only when a test, or the fixture's
 * destructor, sends the posted deferred deletes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <functional>
#include <vector>

#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "Pelorix/modules/views/ModuleWidgetContent.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/views/ApplicationAccessible.h"

namespace pelorix::views {
namespace {

// A 1280×800 screen under a 24-point panel.
std::vector<PopoverScreen> panelScreen() {
    // The first rectangle is the full screen, the second the available area, whose bottom edge is
    // 24 + 776 = 800.
    return {{{0, 0, 1280, 800}, {0, 24, 1280, 776}}};
}

// Members are destroyed in reverse order, so the counters and the queue, declared before the host,
// outlive it and its callbacks stay valid while it is torn down. The callbacks capture this, so
// the fixture must stay where it was built.
struct HostFixture {
    int detached = 0;
    int styled = 0;
    int ended = 0;
    int memoryReleases = 0;
    // Actions the host wants to run later; nothing runs them until runDeferred is called.
    std::vector<std::function<void()>> deferred;
    DetachablePopoverHost host{{.didDetach = [this] { ++detached; },
                                .didStyleDetachedWindow = [this] { ++styled; },
                                .presentationDidEnd = [this] { ++ended; }},
                               &panelScreen,
                               [this](std::function<void()> action) { deferred.push_back(std::move(action)); },
                               [this] { ++memoryReleases; }};
    platform::InMemoryStatusBar bar;
    std::unique_ptr<platform::StatusItem> item = bar.makeItem("Quarvel.CPUUsageIndicator", 40);
    // A test that needs other content replaces this pointer before it calls present().
    QLabel* content = new QLabel("content");

    HostFixture() { placeItem({1000, 0, 40, 24}); }

    void placeItem(platform::Rect frame) { static_cast<platform::InMemoryStatusItem&>(*item).setScreenFrame(frame); }
    // The anchor rectangle is relative to the item, while placeItem sets the item's place on the
    // screen; moving the item therefore moves the anchor too.
    PopoverAnchor anchor() const { return {item.get(), {0, 0, 40, 24}}; }
    bool present(platform::Size size = {320, 460}) {
        return host.present(ModuleWidgetContent::wrap(content), "CPU", size, anchor());
    }
    void runDeferred() {
        // The queue is emptied before its actions run, so an action that defers another neither
        // disturbs this loop nor runs in it; the new one waits for the next call.
        auto actions = std::exchange(deferred, {});
        for (auto& action : actions) action();
    }
    // Presses the popover near its top and drags it down past the detach distance.
    void dragAway() {
        QWidget* popover = host.popoverWindow();
        ASSERT_NE(popover, nullptr);
        sendMouse(popover, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        // The pointer is now 30 points below the press, which is enough to detach. A move names no
        // button of its own but reports the left one as held.
        sendMouse(popover, QEvent::MouseMove, {10, 40}, Qt::NoButton, Qt::LeftButton);
    }
    // Positions are in the widget's own coordinates and may lie outside it, as a press beside an
    // open popup does. The event goes straight to the given widget, without a search for the one
    // under the pointer.
    static void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // No event loop runs between tests, so windows handed to deleteLater are deleted here, while
    // the host and the counters their callbacks use still exist.
    ~HostFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST(DetachablePopoverHost, ShowsTheContentCentredUnderItsAnchorAndInsideTheAvailableArea) {
    struct Case {
        const char* name;
        platform::Rect item;
        platform::Size size;
        QPoint topLeft;
    };
    // The item's middle is its left edge plus 20, half the anchor's width: 1000 + 20 - 160 = 860.
    // At the right the popover stops at 1280 - 8 - 320 = 952, and at the left -140 becomes 8. The
    // tall one keeps its bottom margin at the cost of its top: 800 - 8 - 900 = -108.
    const std::vector<Case> cases{
        {"centred under the item", {1000, 0, 40, 24}, {320, 460}, {860, 24}},
        {"kept 8 points from the right edge", {1250, 0, 24, 24}, {320, 460}, {952, 24}},
        {"kept 8 points from the left edge", {0, 0, 24, 24}, {320, 200}, {8, 24}},
        {"taller than the room: held at the bottom margin", {1000, 0, 40, 24}, {320, 900}, {860, -108}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostFixture f;
        f.placeItem(c.item);
        ASSERT_TRUE(f.present(c.size));
        QWidget* popover = f.host.popoverWindow();
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(popover->isVisible());
        EXPECT_TRUE(popover->windowFlags() & Qt::Popup);
        EXPECT_EQ(popover->pos(), c.topLeft);
        EXPECT_EQ(popover->size(), QSize(int(c.size.width), int(c.size.height)));
        // The content itself was moved into the popup, not copied or drawn from elsewhere.
        EXPECT_EQ(f.content->window(), popover);
        EXPECT_TRUE(f.host.hasPresentedPopover());
        EXPECT_TRUE(f.host.didPresentPopover());
        EXPECT_EQ(f.host.presentedContentSize(), c.size);
    }
}

TEST(DetachablePopoverHost, FollowsItsAnchorUnlessTheAnchorIsOffEveryScreen) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    f.placeItem({900, 0, 40, 24});
    f.host.placePopoverWindow(f.anchor());
    // The popover is centred again on the moved item: 900 + 20 - 160 = 760.
    EXPECT_EQ(f.host.popoverWindow()->pos(), QPoint(760, 24));

    // This place lies on no screen, so the popover keeps its last position instead of jumping to a
    // screen edge.
    f.placeItem({5000, 5000, 40, 24});
    f.host.placePopoverWindow(f.anchor());
    EXPECT_EQ(f.host.popoverWindow()->pos(), QPoint(760, 24));

    // A new content size resizes the popup; the owner places it again.
    f.host.setPresentedContentSize({320, 500});
    EXPECT_EQ(f.host.popoverWindow()->size(), QSize(320, 500));
}

TEST(DetachablePopoverHost, EveryWayOfClosingTheAttachedPopoverReportsTheEndOnce) {
    struct Case {
        const char* name;
        std::function<void(HostFixture&)> close;
    };
    const std::vector<Case> cases{
        {"click outside",
         [](HostFixture& f) {
             // 20 points left of the popover, but sent to it: while a popup is open, Qt delivers
             // presses outside it to the popup.
             HostFixture::sendMouse(f.host.popoverWindow(), QEvent::MouseButtonPress, {-20, 5}, Qt::LeftButton,
                                    Qt::LeftButton);
         }},
        {"escape",
         [](HostFixture& f) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(f.host.popoverWindow(), &escape);
         }},
        {"dismissed by the owner", [](HostFixture& f) { f.host.dismiss(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostFixture f;
        ASSERT_TRUE(f.present());
        // Closing may delete the window at once or later; the guarded pointer turns null in the
        // first case, and the check below accepts either.
        QPointer<QWidget> popover = f.host.popoverWindow();
        c.close(f);
        EXPECT_EQ(f.ended, 1);
        EXPECT_FALSE(f.host.hasPresentedPopover());
        EXPECT_FALSE(f.host.didPresentPopover());
        EXPECT_TRUE(popover.isNull() || !popover->isVisible());

        // Dismissing with nothing open must not report a second end.
        f.host.dismiss();  // nothing presented any more
        EXPECT_EQ(f.ended, 1);
        EXPECT_EQ(f.detached, 0);
    }
}

// What a closed popover's views held is handed back to the system once its window is really
// gone, and once per window: neither while it is still being torn down nor for every frame.
TEST(DetachablePopoverHost, AClosedPopoversMemoryIsHandedBackOnceItsWindowIsGone) {
    struct Case {
        const char* name;
        std::function<void(HostFixture&)> close;
        // Detaching creates a second window, so that case loses the popup and later the floating
        // window, and each hands memory back once.
        int windows;  // that go
    };
    const std::vector<Case> cases{
        {"escape",
         [](HostFixture& f) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(f.host.popoverWindow(), &escape);
         },
         1},
        {"dismissed by the owner", [](HostFixture& f) { f.host.dismiss(); }, 1},
        {"detached, then closed",
         [](HostFixture& f) {
             f.dragAway();
             // Lets the detached window finish its setup, so that the dismissal closes a complete
             // floating window.
             f.runDeferred();
             f.host.dismiss();
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostFixture f;
        ASSERT_TRUE(f.present());
        QPointer<QWidget> popover = f.host.popoverWindow();
        c.close(f);
        // Runs whatever closing itself has queued, to show that none of it releases memory early.
        f.runDeferred();
        EXPECT_EQ(f.memoryReleases, 0) << "the window is not deleted yet";
        // Deletes the closed windows, which would otherwise wait for an event loop. Their deletion
        // only queues the release, so the count moves after the next runDeferred.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(popover.isNull());
        EXPECT_EQ(f.memoryReleases, 0) << "deferred past the window's own teardown";
        f.runDeferred();
        EXPECT_EQ(f.memoryReleases, c.windows);
    }
}

// Escape with the keyboard on no control of the popover goes to the content's own handling
// first; the popup closes itself only when the content leaves Escape alone and it is transient.
// While not transient, a click outside closes nothing either.
TEST(DetachablePopoverHost, EscapeGoesToTheContentFirstAndOnlyATransientPopoverClosesOnItsOwn) {
    // Content that either handles Escape itself and counts it, or leaves it to its parent,
    // depending on the flag.
    class EscapeContent final : public QLabel {
    public:
        EscapeContent(bool takes, int& escapes) : QLabel("content"), takes_(takes), escapes_(escapes) {}

    protected:
        void keyPressEvent(QKeyEvent* event) override {
            // The base class ignores a key it has no use for, and an ignored key travels on to the
            // parent popup. Returning without that call leaves the event accepted, so the popup
            // never sees it.
            if (event->key() != Qt::Key_Escape || !takes_) return QLabel::keyPressEvent(event);
            ++escapes_;
        }

    private:
        bool takes_;
        int& escapes_;
    };
    struct Case {
        bool contentTakesEscape;
        bool transient;
        bool closes;
    };
    for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(std::string("content takes Escape: ") + (c.contentTakesEscape ? "yes" : "no") +
                     ", transient: " + (c.transient ? "yes" : "no"));
        HostFixture f;
        int escapes = 0;
        // The content must be replaced before present(), which wraps whatever the pointer holds at
        // that time.
        f.content = new EscapeContent(c.contentTakesEscape, escapes);
        f.host.setTransient(c.transient);
        ASSERT_TRUE(f.present());
        QWidget* popover = f.host.popoverWindow();
        // The control that had the keyboard went away (the content took it as the popover opened).
        if (QWidget* focused = popover->focusWidget()) focused->clearFocus();
        ASSERT_EQ(popover->focusWidget(), nullptr);
        // Sent to the native window and not to a widget, so that Qt chooses the receiver as it
        // does for a real key; an event sent straight to the popup would skip the routing under
        // test.
        QTest::keyClick(popover->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(escapes, c.contentTakesEscape ? 1 : 0);
        EXPECT_EQ(f.ended, c.closes ? 1 : 0);
        // The popup is touched again only in the cases where it had to stay open; after closing,
        // the pointer might no longer be valid.
        if (!c.transient) {
            HostFixture::sendMouse(popover, QEvent::MouseButtonPress, {-20, 5}, Qt::LeftButton, Qt::LeftButton);
            EXPECT_TRUE(popover->isVisible()) << "a click outside closes nothing";
            EXPECT_EQ(f.ended, 0);
        }
        // Ends the presentation that two of the three cases leave open; in the other one it does
        // nothing.
        f.host.dismiss();
    }
}

// The date's host: dragging its popover never takes it off its item.
TEST(DetachablePopoverHost, AHostThatDoesNotDetachKeepsADraggedPopoverInPlace) {
    int ended = 0;
    // The final false turns detaching off. The deferring and memory-releasing functions are left
    // empty, as are two of the callbacks.
    DetachablePopoverHost host({.didDetach = {}, .didStyleDetachedWindow = {}, .presentationDidEnd = [&] { ++ended; }},
                               &panelScreen, {}, {}, false);
    platform::InMemoryStatusBar bar;
    auto item = bar.makeItem("Quarvel.DateIndicator", 60);
    static_cast<platform::InMemoryStatusItem&>(*item).setScreenFrame({1000, 0, 60, 24});
    ASSERT_TRUE(host.present(ModuleWidgetContent::wrap(new QLabel("date")), "Calendar", {320, 400},
                             {item.get(), {0, 0, 60, 24}}));
    QWidget* popover = host.popoverWindow();
    const QPoint placed = popover->pos();
    HostFixture::sendMouse(popover, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // 70 points down, more than twice the distance that detaches the fixture's popover.
    HostFixture::sendMouse(popover, QEvent::MouseMove, {10, 80}, Qt::NoButton, Qt::LeftButton);
    HostFixture::sendMouse(popover, QEvent::MouseButtonRelease, {10, 80}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(host.hasDetachedWindow());
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->pos(), placed);
    EXPECT_EQ(ended, 0);
    // The item is declared after the host and so destroyed before it; the popover is closed while
    // its anchor still exists.
    host.dismiss();
}

TEST(DetachablePopoverHost, AClickInsideNeitherClosesNorDetaches) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    QWidget* popover = f.host.popoverWindow();
    HostFixture::sendMouse(popover, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // 4 points across and 3 down is 5 points from the press, too little to count as a drag.
    HostFixture::sendMouse(popover, QEvent::MouseMove, {14, 13}, Qt::NoButton, Qt::LeftButton);
    HostFixture::sendMouse(popover, QEvent::MouseButtonRelease, {14, 13}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_FALSE(f.host.hasDetachedWindow());
    EXPECT_EQ(f.ended, 0);
}

TEST(DetachablePopoverHost, DraggingThePopoverAwayReHostsItsContentInATitledFloatingWindow) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    // Detaching may delete the popup, hence the guarded pointer.
    QPointer<QWidget> popover = f.host.popoverWindow();
    f.dragAway();

    ASSERT_TRUE(f.host.hasDetachedWindow());
    QWidget* window = f.host.detachedWindow();
    EXPECT_EQ(f.detached, 1);
    EXPECT_EQ(f.styled, 0);  // finished later, outside the drag
    // Detaching continues the same presentation in another window, so no end is reported until
    // that window closes.
    EXPECT_EQ(f.ended, 0);
    EXPECT_TRUE(popover.isNull() || !popover->isVisible());
    EXPECT_EQ(window->windowTitle(), "CPU");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f.content->window(), window);
    EXPECT_EQ(window->size(), QSize(320, 460));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
    EXPECT_TRUE(f.host.hasPresentedPopover());
    EXPECT_TRUE(f.host.didPresentPopover());

    // Styling was queued during the drag and happens only now.
    f.runDeferred();
    EXPECT_EQ(f.styled, 1);

    // A second drag has nothing left to detach; placement no longer applies.
    f.host.placePopoverWindow(f.anchor());
    // Placing a popover after it has detached leaves the floating window as it is.
    EXPECT_EQ(f.host.detachedWindow(), window);

    // Closing the window directly, without the host's dismiss, must still reach the host and end
    // the presentation once.
    window->close();  // the user closes the floating window
    EXPECT_EQ(f.ended, 1);
    EXPECT_FALSE(f.host.hasPresentedPopover());
    EXPECT_FALSE(f.host.hasDetachedWindow());
}

// The window of the application's accessible tree that is this widget, if any.
QAccessibleInterface* applicationWindow(const QWidget* window) {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    for (int i = 0; i < application->childCount(); ++i) {
        // Windows are matched by the object behind each child of the application's interface, so a
        // widget that isn't listed there gives null.
        if (application->child(i)->object() == window) return application->child(i);
    }
    return nullptr;
}

TEST(DetachablePopoverHost, BothFormsOfThePopoverAreTitledWindowsOfTheApplicationForAssistiveTools) {
    // Installed before the first query, since the lookups below go through the application's
    // accessible interface.
    platform::views::ApplicationAccessible::install();
    HostFixture f;
    ASSERT_TRUE(f.present());
    QWidget* popover = f.host.popoverWindow();
    QAccessibleInterface* attached = applicationWindow(popover);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->role(), QAccessible::Window);
    EXPECT_EQ(attached->text(QAccessible::Name), QStringLiteral("CPU"));
    // It has the keyboard as it opens, so a screen reader announces it.
    EXPECT_EQ(QApplication::focusWidget(), f.content);

    f.dragAway();
    QWidget* window = f.host.detachedWindow();
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* detached = applicationWindow(window);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->role(), QAccessible::Window);
    EXPECT_EQ(detached->text(QAccessible::Name), QStringLiteral("CPU"));
    // Only the pointer's value is compared, so this works even if the popup has been deleted by
    // now.
    EXPECT_EQ(applicationWindow(popover), nullptr);
    window->close();
}

// Content that puts the keyboard somewhere of its own as it shows: a search field, say.
class FieldFocusingContent final : public QWidget {
public:
    // Owned by its parent, the content widget, and deleted with it.
    QLineEdit* field = new QLineEdit(this);

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Runs while the popover is being shown; if the host then gave the focus to the content as
        // usual, the field would lose it.
        field->setFocus();
    }
};

// Plain content is given the keyboard by the host, but content that has already placed the focus
// inside itself must keep it there.
TEST(DetachablePopoverHost, ContentThatTakesTheFocusAsItShowsKeepsIt) {
    HostFixture f;
    auto* content = new FieldFocusingContent;
    ASSERT_TRUE(f.host.present(ModuleWidgetContent::wrap(content), "Sensors", {320, 460}, f.anchor()));
    EXPECT_EQ(QApplication::focusWidget(), content->field);
}

TEST(DetachablePopoverHost, TheFloatingWindowFollowsTheDragThatDetachedIt) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    f.dragAway();  // pressed 10 points in from the popover's top-left corner
    QWidget* window = f.host.detachedWindow();
    ASSERT_NE(window, nullptr);
    // Without a window manager that moves windows (as here), the window follows the pointer itself.
    auto moveTo = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        // The local position is worked out from the global one for each event, because the window
        // has moved since the one before.
        QMouseEvent event(type, QPointF(window->mapFromGlobal(global)), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    moveTo(QEvent::MouseMove, {410, 310}, Qt::LeftButton);
    // The pointer stays 10 points in from the corner, as at the press: 410 - 10 = 400 and 310 - 10
    // = 300.
    EXPECT_EQ(window->pos(), QPoint(400, 300));
    moveTo(QEvent::MouseButtonRelease, {410, 310}, Qt::NoButton);
    // After the release, a move without a held button no longer takes the window along.
    moveTo(QEvent::MouseMove, {600, 600}, Qt::NoButton);
    EXPECT_EQ(window->pos(), QPoint(400, 300));
}

TEST(DetachablePopoverHost, AFloatingWindowDismissedBeforeItIsFinishedIsNeverReportedStyled) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    f.dragAway();
    QPointer<QWidget> window = f.host.detachedWindow();
    // The styling action is still in the queue here; when it runs afterwards it must notice that
    // its window has been dismissed.
    f.host.dismiss();
    f.runDeferred();
    EXPECT_EQ(f.styled, 0);
    EXPECT_EQ(f.ended, 1);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST(DetachablePopoverHost, ResizingTheFloatingWindowKeepsItsTopAndItsBottomOnScreen) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    f.dragAway();
    QWidget* window = f.host.detachedWindow();
    window->move(100, 200);
    // The height the window frame adds to the content differs between platforms, so it is read
    // from the host instead of being assumed.
    const double chrome = f.host.detachedWindowChromeHeight();

    f.host.resizeDetachedWindow({320, 300});
    EXPECT_EQ(window->size(), QSize(320, 300));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(100, 200));
    EXPECT_EQ(f.host.presentedContentSize(), (platform::Size{320, 300}));

    // Taller than the available area: its bottom sits on the area's bottom, its top beyond.
    f.host.resizeDetachedWindow({320, 900});
    EXPECT_EQ(window->size(), QSize(320, 900));
    EXPECT_EQ(window->frameGeometry().x(), 100);
    // QRect::bottom() is the last row inside the rectangle, one less than the edge, so the 1 is
    // added back to compare with 24 + 776 = 800.
    EXPECT_EQ(window->frameGeometry().bottom() + 1, 800);
    EXPECT_EQ(f.host.detachedWindowFrame()->height, 900 + chrome);
}

TEST(DetachablePopoverHost, PresentingAgainEndsThePreviousPresentationFirst) {
    HostFixture f;
    ASSERT_TRUE(f.present());
    ASSERT_TRUE(f.host.present(ModuleWidgetContent::wrap(new QLabel("next")), "CPU", {320, 460}, f.anchor()));
    // The one end belongs to the first presentation; the second is still open.
    EXPECT_EQ(f.ended, 1);
    EXPECT_TRUE(f.host.didPresentPopover());
}

TEST(DetachablePopoverHost, ScreenLookupFallsBackToTheMainScreen) {
    HostFixture f;
    EXPECT_EQ(f.host.visibleScreenFrame({1000, 0, 40, 24}), (platform::Rect{0, 24, 1280, 776}));
    // An empty rectangle lies on no screen and gets the main screen's available area.
    EXPECT_EQ(f.host.visibleScreenFrame({}), (platform::Rect{0, 24, 1280, 776}));
    // With no screens at all there is nothing to fall back to, and the result is empty.
    DetachablePopoverHost screenless({}, [] { return std::vector<PopoverScreen>{}; });
    EXPECT_EQ(screenless.visibleScreenFrame({1000, 0, 40, 24}), std::nullopt);
}

}  // namespace
}  // namespace pelorix::views

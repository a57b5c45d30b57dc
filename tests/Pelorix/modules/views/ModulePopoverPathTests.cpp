// A module controller over the real popover host: the path a click takes from the status item to
// a popup on screen, into a floating window and back to closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>

#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/Published.h"
#include "tests/Pelorix/modules/ControllerTestDoubles.h"

namespace pelorix::views {
namespace {

using testing::FakeMenuBarPresentation;
using testing::StandaloneIndicator;
using namespace std::chrono_literals;

// Wires one controller to an in-memory status bar, a hand-driven queue and a real popover host.
// Member order matters: the services take pointers to the members above and the coordinator takes
// the log, so the controller is declared last and everything it uses is built before it.
struct PopoverPath {
    testing::Log log;
    platform::ManualMainQueue queue;
    platform::InMemoryStatusBar bar{24};
    AmbrelController ambrel{bar, [] { return std::make_unique<testing::NullContainer>(); }};
    platform::Published<ModulePlacementMap> placements{{{StandaloneIndicator::identity, ModulePlacement::standalone}}};
    platform::Published<FakeMenuBarPresentation> choice{FakeMenuBarPresentation::bar};
    UnavailableProductTelemetry telemetry;
    std::shared_ptr<testing::RecordingCoordinator<StandaloneIndicator>> coordinator =
        std::make_shared<testing::RecordingCoordinator<StandaloneIndicator>>(log);
    // Work the popover host asks to have done later. It stays here until a test runs it, which
    // lets a test look at the state between detaching and finishing.
    std::vector<std::function<void()>> deferred;
    std::unique_ptr<ModuleIndicatorController<StandaloneIndicator>> controller;

    PopoverPath() {
        ModuleControllerServices services{
            .statusBar = &bar,
            .mainQueue = &queue,
            .placements = [this](auto callback) { return placements.subscribe(std::move(callback)); },
            .sleepEvents = [](auto, auto) { return platform::Subscription(); },
            .setModuleAvailable = nullptr,
            .makeContextMenu = [] { return platform::Menu("", {platform::MenuItem::withAction("Settings…", [] {})}); },
            .ambrelHost = &ambrel,
            .telemetry = &telemetry,
            .makePopoverHost =
                [this](ModulePopoverHosting::Callbacks callbacks) {
                    // One screen of 1280 by 800 whose usable area starts at y 24, just under the
                    // bar. Popover positions in the tests follow from these numbers.
                    return std::make_unique<DetachablePopoverHost>(
                        std::move(callbacks),
                        [] { return std::vector<PopoverScreen>{{{0, 0, 1280, 800}, {0, 24, 1280, 776}}}; },
                        [this](std::function<void()> action) { deferred.push_back(std::move(action)); });
                },
            .makeStatusView = [](platform::Size, bool) { return std::make_unique<testing::FakeStatusView>(); },
            .maximumPopoverContentHeight = std::nullopt,
        };
        typename ModuleIndicatorController<StandaloneIndicator>::Parts parts{
            .sampling = std::make_unique<testing::FakeEngine>(),
            .coordinator = coordinator,
            .settingsAvailability = nullptr,
            .menuBarPresentation = [this](auto callback) { return choice.subscribe(std::move(callback)); },
            .widthFor = [](FakeMenuBarPresentation) { return 40.0; },
            .makePopoverContent = [](auto&, std::function<void()>) { return std::make_unique<ModuleViewContent>(); },
            .makeSettingsContent = nullptr,
        };
        controller = std::make_unique<ModuleIndicatorController<StandaloneIndicator>>(std::move(services),
                                                                                      std::move(parts));
        controller->start();
        // The item is looked up by its autosave name after start() has run. Its frame puts its
        // centre at x 1020 and its bottom edge at y 24, which is where the popover gets anchored.
        item()->setScreenFrame({1000, 0, 40, 24});
    }
    // The controller goes first, while the bar, queue and publishers it points to are still alive.
    // Widgets released with deleteLater() wait for a DeferredDelete event, which is sent by hand
    // because no event loop runs between tests.
    ~PopoverPath() {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    platform::InMemoryStatusItem* item() const { return bar.item(StandaloneIndicator::statusItemAutosaveName()); }
    // Null until the controller has created a host, so tests click the item before they use it.
    DetachablePopoverHost* host() const {
        return dynamic_cast<DetachablePopoverHost*>(controller->popoverHostIfCreated());
    }
    void click(platform::MouseButton button = platform::MouseButton::left) {
        item()->click({button, platform::noModifier, {3, 3}});
    }
    // Qt reports a move with no button of its own and lists the held ones in buttons, so a drag is
    // a press followed by moves that still carry the left button. sendEvent delivers at once, so
    // the effects can be checked on the next line.
    static void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
};

TEST(ModulePopoverPath, ClicksOpenAndCloseThePopoverUnderTheItem) {
    PopoverPath p;
    p.click();
    ASSERT_NE(p.host(), nullptr);
    QWidget* popover = p.host()->popoverWindow();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    // Centred under the item: its middle is 1000 + 20 = 1020, and half the popover's width of 320
    // is 160, so the left edge is 860. The top touches the bar's lower edge at 24.
    EXPECT_EQ(popover->geometry(), QRect(860, 24, 320, 147));
    EXPECT_TRUE(p.item()->isHighlighted());
    EXPECT_TRUE(p.coordinator->isPopoverPresented);

    // A click outside closes it; the click that lands on the item right after does not reopen it.
    PopoverPath::mouse(popover, QEvent::MouseButtonPress, {-30, 5}, Qt::LeftButton);
    EXPECT_FALSE(p.controller->isPopoverShown());
    EXPECT_FALSE(p.item()->isHighlighted());
    EXPECT_FALSE(p.coordinator->isPopoverPresented);
    p.click();
    EXPECT_FALSE(p.controller->isPopoverShown());

    // Time moves only when the queue is advanced. After 200 ms the click no longer counts as part
    // of the press that closed the popover, so it opens it again.
    p.queue.advance(200ms);
    p.click();
    ASSERT_TRUE(p.controller->isPopoverShown());
    p.click();  // the item's own click closes it
    EXPECT_FALSE(p.controller->isPopoverShown());
    EXPECT_FALSE(p.coordinator->isPopoverPresented);
}

TEST(ModulePopoverPath, ADetachedPopoverStaysOpenUntilItsWindowCloses) {
    PopoverPath p;
    p.click();
    QWidget* popover = p.host()->popoverWindow();
    PopoverPath::mouse(popover, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // Dragging 50 pixels down with the button held is enough to tear the popover off; the item
    // loses its highlight straight away, before any deferred work has run.
    PopoverPath::mouse(popover, QEvent::MouseMove, {10, 60}, Qt::LeftButton);
    ASSERT_TRUE(p.controller->hasDetachedWindow());
    EXPECT_FALSE(p.item()->isHighlighted());

    // Once finished, the window takes the content size the coordinator answers for its room.
    p.coordinator->contentSize = {320, 200};
    // The list is swapped for an empty one first, so an action that defers more work appends to
    // the new list and not to the one being looped over.
    for (auto& action : std::exchange(p.deferred, {})) action();
    QWidget* window = p.host()->detachedWindow();
    EXPECT_EQ(window->size(), QSize(320, 200));
    EXPECT_EQ(window->windowTitle(), QString::fromStdString(std::string(moduleDisplayName(StandaloneIndicator::identity))));

    p.queue.advance(200ms);
    p.click();  // brings it forward, keeps it
    p.click(platform::MouseButton::right);  // the menu shows, the window stays
    EXPECT_EQ(p.item()->menusShown(), 1);
    // The same pointer as before both clicks shows that the window was kept, not closed and built
    // anew.
    EXPECT_EQ(p.host()->detachedWindow(), window);
    EXPECT_TRUE(p.coordinator->isPopoverPresented);

    // Closing the window is what ends the presentation; the coordinator counted as presented for
    // as long as the window was up.
    window->close();
    EXPECT_FALSE(p.controller->hasDetachedWindow());
    EXPECT_FALSE(p.coordinator->isPopoverPresented);
}

}  // namespace
}  // namespace pelorix::views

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

#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/views/AmbrelContainerView.h"
#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "Pelorix/modules/views/ModuleIndicatorStatusView.h"
#include "platform/ManualMainQueue.h"
#include "platform/Published.h"
#include "platform/views/ApplicationAccessible.h"
#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemWidget.h"
#include "tests/Pelorix/modules/ControllerTestDoubles.h"

namespace pelorix::views {
namespace {

using platform::views::StatusItemWidget;
using testing::FakeMenuBarPresentation;
using testing::StandaloneIndicator;
using namespace std::chrono_literals;

struct SecondIndicator : StandaloneIndicator {
    using Coordinator = testing::RecordingCoordinator<SecondIndicator>;
    static constexpr ModuleIdentity identity = ModuleIdentity::gpu;
    static std::string statusItemAutosaveName() { return "Quarvel.SecondIndicator"; }
};

template <typename Indicator>
struct Module {
    std::shared_ptr<testing::RecordingCoordinator<Indicator>> coordinator;
    std::unique_ptr<ModuleIndicatorController<Indicator>> controller;
    int menusShown = 0;

    DetachablePopoverHost* host() const {
        return dynamic_cast<DetachablePopoverHost*>(controller->popoverHostIfCreated());
    }
    bool isPopoverOpen() const { return controller->isPopoverShown(); }
};

struct StatusBarUser {
    testing::Log log;
    platform::ManualMainQueue queue;
    platform::views::StatusBarPanel bar;
    AmbrelController ambrel{bar, &QtAmbrelContainer::make};
    platform::Published<ModulePlacementMap> placements{{{StandaloneIndicator::identity, ModulePlacement::standalone},
                                                        {SecondIndicator::identity, ModulePlacement::standalone}}};
    platform::Published<FakeMenuBarPresentation> choice{FakeMenuBarPresentation::bar};
    UnavailableProductTelemetry telemetry;
    Module<StandaloneIndicator> first = make<StandaloneIndicator>("First usage: 10%");
    Module<SecondIndicator> second = make<SecondIndicator>("Second usage: 90%");

    StatusBarUser() {
        bar.setGeometry(0, 0, 800, 24);
        bar.show();
        first.controller->start();
        second.controller->start();
        settle();
    }
    ~StatusBarUser() {
        QToolTip::hideText();
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
        first.controller.reset();
        second.controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename Indicator>
    Module<Indicator> make(std::string tooltip) {
        Module<Indicator> module;
        module.coordinator = std::make_shared<testing::RecordingCoordinator<Indicator>>(log);
        module.coordinator->tooltip = std::move(tooltip);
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
                [](ModulePopoverHosting::Callbacks callbacks) {
                    return std::make_unique<DetachablePopoverHost>(std::move(callbacks), [] {
                        return std::vector<PopoverScreen>{{{0, 0, 800, 600}, {0, 24, 800, 576}}};
                    });
                },
            .makeStatusView = moduleStatusViewFactory<Indicator>(),
            .maximumPopoverContentHeight = std::nullopt,
        };
        typename ModuleIndicatorController<Indicator>::Parts parts{
            .sampling = std::make_unique<testing::FakeEngine>(),
            .coordinator = module.coordinator,
            .settingsAvailability = nullptr,
            .menuBarPresentation = [this](auto callback) { return choice.subscribe(std::move(callback)); },
            .widthFor = [](FakeMenuBarPresentation) { return 40.0; },
            .makePopoverContent = [](auto&, std::function<void()>) { return std::make_unique<ModuleViewContent>(); },
            .makeSettingsContent = nullptr,
        };
        module.controller =
            std::make_unique<ModuleIndicatorController<Indicator>>(std::move(services), std::move(parts));
        return module;
    }

    StatusItemWidget* itemNamed(const std::string& name) const {
        for (auto* item : bar.items()) {
            if (item->autosaveName() == name) return item;
        }
        return nullptr;
    }
    StatusItemWidget* firstItem() const { return itemNamed(StandaloneIndicator::statusItemAutosaveName()); }
    StatusItemWidget* secondItem() const { return itemNamed(SecondIndicator::statusItemAutosaveName()); }
    StatusItemWidget* ambrelItem() const { return itemNamed(AmbrelController::autosaveName); }

    void moveBothIntoTheAmbrel() {
        auto map = placements.value();
        map[StandaloneIndicator::identity] = ModulePlacement::inAmbrel;
        map[SecondIndicator::identity] = ModulePlacement::inAmbrel;
        placements.set(map);
        settle();
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    // A press and a release with the pointer over the item, delivered to the bar's window by the
    // window system, so that Qt routes them as it routes a user's: to an open popup first.
    static void click(QWidget* item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        QWindow* window = item->window()->windowHandle();
        const QPoint at = item->mapTo(item->window(), QPoint(10, 12));
        QTest::mousePress(window, button, modifiers, at);
        settle();
        QTest::mouseRelease(window, button, modifiers, at);
        settle();
    }
    // What a screen reader does when its user presses the thing it reads.
    static void pressThroughAssistiveTools(QAccessibleInterface* accessible) {
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
    }
    static QAccessibleInterface* accessibleOf(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
    // The application's windows as assistive tools list them.
    static std::vector<QObject*> applicationWindows() {
        QAccessibleInterface* application = accessibleOf(QCoreApplication::instance());
        std::vector<QObject*> windows;
        for (int i = 0; i < application->childCount(); ++i) windows.push_back(application->child(i)->object());
        return windows;
    }
    static bool isApplicationWindow(const QWidget* window) {
        const auto windows = applicationWindows();
        return window != nullptr && std::find(windows.begin(), windows.end(), window) != windows.end();
    }
    // Rests the pointer on the point until Qt's tooltip timer fires; the text shown, if any.
    static QString toolTipAfterHovering(QWidget* item, QPoint at) {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
        QTest::mouseMove(item, at);
        QTest::mouseMove(item, at + QPoint(1, 0));
        // Waits for the tooltip Qt shows after its usual delay; gives up after a generous while.
        (void)QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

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

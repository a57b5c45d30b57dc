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
    auto map = user.placements.value();
    map[StandaloneIndicator::identity] = ModulePlacement::inAmbrel;
    map[SecondIndicator::identity] = ModulePlacement::inAmbrel;
    user.placements.set(map);
    StatusBarUser::settle();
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

}  // namespace
}  // namespace pelorix::views

/*
 * Lets a test act on two running modules through real window-system input, accessibility actions
 * and tooltips, then look at the widgets that result. Building a StatusBarUser creates both
 * controllers, shows the bar and starts them, so tests can act at once. Both modules share one
 * queue, one placements publisher and one Ambrel controller, so a published change reaches them
 * together. The input helpers run pending events before they return, but time on the manual queue
 * passes only when a test advances it.
 */
#pragma once

// Two modules in the real status bar, each with its real controller and popover host, for tests
// that drive them as a user or an assistive tool does.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <vector>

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

using platform::views::StatusItemWidget;
using testing::FakeMenuBarPresentation;
using testing::StandaloneIndicator;

// Takes over the first indicator's traits and replaces those that must differ. Its own identity
// gives it a separate entry in the placements map, and its own autosave name lets itemNamed() tell
// the two items apart.
struct SecondIndicator : StandaloneIndicator {
    using Coordinator = testing::RecordingCoordinator<SecondIndicator>;
    static constexpr ModuleIdentity identity = ModuleIdentity::gpu;
    static std::string statusItemAutosaveName() { return "Quarvel.SecondIndicator"; }
};

// Keeps the coordinator beside the controller that shares it, so a test can read what the
// controller told it.
template <typename Indicator>
struct Module {
    std::shared_ptr<testing::RecordingCoordinator<Indicator>> coordinator;
    std::unique_ptr<ModuleIndicatorController<Indicator>> controller;
    int menusShown = 0;

    // Null until the controller has created its popover host.
    DetachablePopoverHost* host() const {
        return dynamic_cast<DetachablePopoverHost*>(controller->popoverHostIfCreated());
    }
    bool isPopoverOpen() const { return controller->isPopoverShown(); }
};

// Member order matters here: first and second are initialised by make(), which uses the log, bar,
// queue, publishers and telemetry, so they must stay below all of those.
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
        // The bar is 800 wide and 24 high, matching the screen handed to the popover hosts. It is
        // shown before the controllers start, which also gives it the native window that click()
        // needs.
        bar.setGeometry(0, 0, 800, 24);
        bar.show();
        first.controller->start();
        second.controller->start();
        settle();
    }
    // Tooltips and popups belong to the application and would otherwise carry over into the next
    // test, so they are closed first. The controllers go next, while the bar and queue they point
    // to still exist, and then the widgets they released with deleteLater() are deleted.
    ~StatusBarUser() {
        QToolTip::hideText();
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
        first.controller.reset();
        second.controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds a module without starting it; the constructor starts both once every member exists.
    // The callbacks capture this, so the StatusBarUser must stay where it was built.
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
                        // The screen is 800 by 600, and the usable area leaves out the bar's 24
                        // pixels at the top: 600 - 24 = 576.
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

    // Returns null when no item has that name, for example before a controller has put its item in
    // the bar.
    StatusItemWidget* itemNamed(const std::string& name) const {
        for (auto* item : bar.items()) {
            if (item->autosaveName() == name) return item;
        }
        return nullptr;
    }
    StatusItemWidget* firstItem() const { return itemNamed(StandaloneIndicator::statusItemAutosaveName()); }
    StatusItemWidget* secondItem() const { return itemNamed(SecondIndicator::statusItemAutosaveName()); }
    StatusItemWidget* ambrelItem() const { return itemNamed(AmbrelController::autosaveName); }

    // Both entries change in one copy that is published once, so subscribers never see one module
    // moved and the other still standing alone.
    void moveBothIntoTheAmbrel() {
        auto map = placements.value();
        map[StandaloneIndicator::identity] = ModulePlacement::inAmbrel;
        map[SecondIndicator::identity] = ModulePlacement::inAmbrel;
        placements.set(map);
        settle();
    }

    // Handling events can post new ones, so a second pass sends what is still queued. Neither call
    // is relied on for deleteLater(), which is why the destructor sends DeferredDelete events by
    // name.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    // A press and a release with the pointer over the item, delivered to the bar's window by the
    // window system, so that Qt routes them as it routes a user's: to an open popup first.
    static void click(QWidget* item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                      QPoint onItem = {10, 12}) {
        // Events go to the native window, so the point is mapped from the item to that window. The
        // default point is at half the bar's height of 24 and well inside an item 40 wide.
        QWindow* window = item->window()->windowHandle();
        const QPoint at = item->mapTo(item->window(), onItem);
        QTest::mousePress(window, button, modifiers, at);
        // Events run between press and release because a press alone can open or close a popup,
        // and the release has to meet the windows as they are by then.
        settle();
        QTest::mouseRelease(window, button, modifiers, at);
        settle();
    }
    // What a screen reader does when its user presses the thing it reads.
    static void pressThroughAssistiveTools(QAccessibleInterface* accessible) {
        // A failed assertion here leaves only this helper; the calling test carries on with its
        // next line.
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
    }
    // Qt owns the interface it returns, so callers must not delete it. It is null when the object
    // has none.
    static QAccessibleInterface* accessibleOf(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
    // The application's windows as assistive tools list them.
    static std::vector<QObject*> applicationWindows() {
        QAccessibleInterface* application = accessibleOf(QCoreApplication::instance());
        std::vector<QObject*> windows;
        for (int i = 0; i < application->childCount(); ++i) windows.push_back(application->child(i)->object());
        return windows;
    }
    // A null window counts as not listed, so callers can pass a popup or host window that may not
    // exist.
    static bool isApplicationWindow(const QWidget* window) {
        const auto windows = applicationWindows();
        return window != nullptr && std::find(windows.begin(), windows.end(), window) != windows.end();
    }
    // Rests the pointer on the point until Qt's tooltip timer fires; the text shown, if any.
    static QString toolTipAfterHovering(QWidget* item, QPoint at) {
        // An old tooltip must be gone first, or the wait below would end at once and return its
        // text.
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
        QTest::mouseMove(item, at);
        // The second move lands one pixel further on, so it is a real change of position even if
        // the pointer was already at the first point.
        QTest::mouseMove(item, at + QPoint(1, 0));
        // Waits for the tooltip Qt shows after its usual delay; gives up after a generous while.
        (void)QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000);
        // An empty string means no tooltip came up within the 5 seconds, so a test that expects
        // none takes that long.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

}  // namespace pelorix::views

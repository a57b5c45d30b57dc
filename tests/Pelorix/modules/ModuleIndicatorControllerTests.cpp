/*
 * Drives a real ModuleIndicatorController through its placement, sampling, sleep and click paths
 * against an in-memory status bar, a manual queue and recording doubles. The harness connects
 * them: a test changes a placement, publishes a sample or clicks, then reads the status item, the
 * newest view record, the popover host's record and the telemetry. A controller must be started
 * before samples are sent, because start gives the engine its callback. Time moves only when a
 * test advances the queue, which makes the debounce exact. The last test checks the popover
 * geometry functions on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Pelorix/modules/ControllerTestDoubles.h"
#include "Pelorix/modules/AmbrelController.h"
#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/ModuleIndicatorCoordinating.h"
#include "platform/InMemoryStatusBar.h"
#include "platform/ManualMainQueue.h"
#include "platform/Published.h"

#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix {
namespace {

using testing::FakeMenuBarPresentation;
using testing::FakeSample;
using testing::FakeState;
using platform::InMemoryStatusBar;
using platform::MouseButton;
using platform::StatusItemClick;
using platform::Subscription;
using testing::FakeEngine;
using testing::FakeStatusView;
using testing::Log;
using testing::NullContainer;
using testing::RecordingCoordinator;
using testing::StandaloneIndicator;
using testing::WaitingIndicator;

// Keeps its state in a shared record, so a test can set it up before the host exists and read it
// after the host is gone. The real callbacks are kept there too, which lets the fake report an
// ended or detached presentation to the controller.
struct FakePopoverHost final : ModulePopoverHosting {
    struct Record {
        Callbacks callbacks;
        bool presented = false;
        bool didPresent = false;
        bool detached = false;
        // Makes present return false, as when the popover can't be shown.
        bool refuse = false;
        int dismissals = 0;
        int placements = 0;
        int broughtToFront = 0;
        int toolTipHides = 0;
        std::string title;
        std::optional<platform::Size> contentSize;
        std::optional<platform::Size> detachedSize;
        // Screen frames here have their origin at the top left: {0, 28, 1280, 772} is an area that
        // starts below a bar 28 high.
        std::optional<platform::Rect> visibleFrame = platform::Rect{0, 0, 1280, 800};
        std::optional<platform::Rect> detachedFrame;
        double chrome = 0;
    };
    std::shared_ptr<Record> record;
    FakePopoverHost(std::shared_ptr<Record> r, Callbacks callbacks) : record(std::move(r)) {
        record->callbacks = std::move(callbacks);
    }
    bool hasPresentedPopover() const override { return record->presented; }
    bool didPresentPopover() const override { return record->didPresent; }
    bool hasDetachedWindow() const override { return record->detached; }
    bool present(std::unique_ptr<ModuleViewContent>, const std::string& title, platform::Size size,
                 const PopoverAnchor&) override {
        // Stored before the refusal check, so the title is recorded even when nothing is shown.
        record->title = title;
        if (record->refuse) return false;
        record->presented = record->didPresent = true;
        record->contentSize = size;
        return true;
    }
    void dismiss() override {
        // Counts the call even if nothing is presented. The flags are cleared before the callback,
        // so a controller that asks the host during presentationDidEnd already sees it closed, and
        // a nested dismiss returns early and does not report a second end.
        ++record->dismissals;
        record->detached = false;
        if (!record->presented) return;
        record->presented = record->didPresent = false;
        record->contentSize.reset();
        record->callbacks.presentationDidEnd();
    }
    void bringDetachedWindowToFront() override { ++record->broughtToFront; }
    void placePopoverWindow(const PopoverAnchor&) override { ++record->placements; }
    void resizeDetachedWindow(platform::Size size) override { record->detachedSize = size; }
    std::optional<platform::Size> presentedContentSize() const override { return record->contentSize; }
    void setPresentedContentSize(platform::Size size) override { record->contentSize = size; }
    std::optional<platform::Rect> visibleScreenFrame(platform::Rect) const override { return record->visibleFrame; }
    std::optional<platform::Rect> detachedWindowFrame() const override {
        // A frame is reported only while detached, even if an older one is still stored.
        return record->detached ? record->detachedFrame : std::nullopt;
    }
    double detachedWindowChromeHeight() const override { return record->chrome; }
    void hideToolTipWindows() override { ++record->toolTipHides; }
    void setTransient(bool) override {}

    // The user drags the popover off.
    void detach() {
        // presented stays true, so the window still counts as a presentation and a later dismiss
        // reports its end. The state is set before the callback so that the controller can query
        // it from there.
        record->detached = true;
        record->detachedFrame = platform::Rect{100, 100, 320, 175};
        record->callbacks.didDetach();
    }
    // The user clicks outside the attached popover (transient behaviour).
    void closeByOutsideClick() { dismiss(); }
};

using RecordingTelemetry = testing::RecordingProductTelemetry;

// Owns what the controller works with and exposes the parts a test needs. The service callbacks
// capture this, so a harness must stay where it was built. The controller is declared last and
// therefore destroyed first, while the bar, queue, log and publishers still exist.
template <typename Indicator>
struct ControllerHarness {
    Log log;
    platform::ManualMainQueue queue;
    InMemoryStatusBar bar{24};
    AmbrelController ambrel{bar, [] { return std::make_unique<NullContainer>(); }};
    platform::Published<ModulePlacementMap> placements{{{Indicator::identity, ModulePlacement::standalone}}};
    platform::Published<FakeMenuBarPresentation> choice{FakeMenuBarPresentation::bar};
    // Filled when the controller subscribes to sleep events and emptied when that subscription
    // ends; a test calls them to play the system's part.
    std::function<void()> willSleep;
    std::function<void()> didWake;
    std::set<ModuleIdentity> unavailable;
    RecordingTelemetry telemetry;
    // Views are appended as they are made, so back() is the one made last, whether for an item or
    // a segment.
    std::vector<std::shared_ptr<FakeStatusView::Record>> views;
    std::shared_ptr<FakePopoverHost::Record> host = std::make_shared<FakePopoverHost::Record>();
    // Null until the controller asks for a popover host. Tests that detach or close the popover
    // through it open one with a click first.
    FakePopoverHost* hostObject = nullptr;
    FakeEngine* engine = nullptr;
    std::shared_ptr<RecordingCoordinator<Indicator>> coordinator = std::make_shared<RecordingCoordinator<Indicator>>(log);
    std::shared_ptr<ModuleSettingsAvailability> availability = std::make_shared<ModuleSettingsAvailability>();
    int menusBuilt = 0;
    std::unique_ptr<ModuleIndicatorController<Indicator>> controller;

    explicit ControllerHarness(bool withAmbrel = true) {
        auto sampling = std::make_unique<FakeEngine>();
        // Taken before ownership moves into the parts; the pointer is usable only as long as the
        // controller keeps the engine.
        engine = sampling.get();
        ModuleControllerServices services{
            .statusBar = &bar,
            .mainQueue = &queue,
            .placements = [this](auto callback) { return placements.subscribe(std::move(callback)); },
            .sleepEvents =
                [this](std::function<void()> sleep, std::function<void()> wake) {
                    willSleep = std::move(sleep);
                    didWake = std::move(wake);
                    // Ending the subscription clears both callbacks, so none is left pointing at a
                    // stopped controller.
                    return Subscription([this] { willSleep = didWake = nullptr; });
                },
            .setModuleAvailable =
                [this](ModuleIdentity identity, bool available) {
                    // The set mirrors the last report for an identity, so a module reported
                    // available again leaves it.
                    if (available) unavailable.erase(identity); else unavailable.insert(identity);
                },
            .makeContextMenu =
                [this] {
                    ++menusBuilt;
                    return platform::Menu("", {platform::MenuItem::withAction("Move to The Ambrel", [] {})});
                },
            .ambrelHost = withAmbrel ? &ambrel : nullptr,
            .telemetry = &telemetry,
            .makePopoverHost =
                [this](ModulePopoverHosting::Callbacks callbacks) {
                    auto made = std::make_unique<FakePopoverHost>(host, std::move(callbacks));
                    hostObject = made.get();
                    return made;
                },
            .makeStatusView =
                [this](platform::Size size, bool isSegment) {
                    auto view = std::make_unique<FakeStatusView>();
                    view->record->size = size;
                    view->record->isSegment = isSegment;
                    // Only the record is kept, because the view itself goes to the controller.
                    views.push_back(view->record);
                    return view;
                },
            .maximumPopoverContentHeight = std::nullopt,
        };
        // The widths are 14 for bar and 46 for the other choices, so a length in a test tells
        // which choice was applied.
        typename ModuleIndicatorController<Indicator>::Parts parts{
            .sampling = std::move(sampling),
            .coordinator = coordinator,
            .settingsAvailability = availability,
            .menuBarPresentation = [this](auto callback) { return choice.subscribe(std::move(callback)); },
            .widthFor = [](FakeMenuBarPresentation p) { return p == FakeMenuBarPresentation::bar ? 14.0 : 46.0; },
            .makePopoverContent = [](auto&, std::function<void()>) { return std::make_unique<ModuleViewContent>(); },
            .makeSettingsContent = nullptr,
        };
        controller = std::make_unique<ModuleIndicatorController<Indicator>>(std::move(services), std::move(parts));
    }

    // Publishes a whole new map with this module's entry changed, as subscribers receive the
    // complete map and not a single change.
    void place(ModulePlacement placement) {
        auto map = placements.value();
        map[Indicator::identity] = placement;
        placements.set(map);
    }
    // Goes the way a real measurement would, through the callback given at start, so it can't be
    // used before start or after sampling has stopped.
    void sample(FakeState state) { engine->publish(state); }
    // Looked up afresh on each call, because a placement change removes or replaces the item. Null
    // means the module has no item of its own.
    platform::InMemoryStatusItem* item() const { return bar.item(Indicator::statusItemAutosaveName()); }
    platform::InMemoryStatusItem* ambrelItem() const { return bar.item(AmbrelController::autosaveName); }
    // Needs a standalone item to be showing; a module in the Ambrel is clicked with clickSegment.
    void click(MouseButton button = MouseButton::left, platform::KeyModifiers modifiers = platform::noModifier) {
        item()->click(StatusItemClick{button, modifiers, {3, 3}});
    }
    void clickSegment(MouseButton button = MouseButton::left) {
        ambrelItem()->click(StatusItemClick{button, platform::noModifier, {3, 3}});
    }
    // Converts fractional seconds to the clock's own unit and moves the manual queue on without
    // waiting.
    void later(double seconds) { queue.advance(std::chrono::duration_cast<platform::ContinuousDuration>(std::chrono::duration<double>(seconds))); }
};

using Harness = ControllerHarness<StandaloneIndicator>;

// Follows one module from start to stop. The length of 14 is the width for bar, and the
// coordinator must be visible before a sample arrives.
TEST(ModuleIndicatorController, StartShowsTheStandaloneItemWithItsAutosaveNameAndPlaceholder) {
    Harness h;
    h.controller->start();
    EXPECT_EQ(h.log, (Log{"coordinator.start"}));
    ASSERT_NE(h.item(), nullptr);
    EXPECT_EQ(h.item()->length(), 14);
    EXPECT_EQ(h.engine->starts, 1);
    EXPECT_TRUE(h.coordinator->isVisible);
    // The fake's text doesn't follow the state, so it is set first and then picked up by the
    // redraw that the sample causes.
    h.coordinator->tooltip = "Fake usage: 40%";
    h.sample(FakeState::known(testing::fakeSample(0.4)));
    EXPECT_EQ(h.views.back()->presentation->barFraction, 0.4);
    EXPECT_EQ(h.item()->toolTip(), "Fake usage: 40%");
    EXPECT_EQ(h.item()->accessibilityLabel(), "label Fake usage: 40%");

    h.controller->stop();
    EXPECT_EQ(h.item(), nullptr);
    EXPECT_EQ(h.log.back(), "coordinator.stop");
    h.place(ModulePlacement::inAmbrel);  // no longer observed
    EXPECT_EQ(h.ambrelItem(), nullptr);
}

// The tooltip belongs to the status item when standalone but to the view when it is a segment, so
// the two halves look in different places.
TEST(ModuleIndicatorController, ACoordinatorChangingOnItsOwnRedrawsItemAndSegment) {
    Harness h;
    h.controller->start();
    ASSERT_TRUE(h.coordinator->didChange());
    h.coordinator->tooltip = "Fake usage: 12%";
    // The first call fetches the callback and the second runs it; no sample is published, so only
    // this can cause the redraw.
    h.coordinator->didChange()();
    EXPECT_EQ(h.item()->toolTip(), "Fake usage: 12%");
    EXPECT_EQ(h.views.back()->presentation->tooltip, "Fake usage: 12%");

    h.place(ModulePlacement::inAmbrel);
    h.coordinator->tooltip = "Fake usage: 80%";
    h.coordinator->didChange()();
    EXPECT_EQ(h.views.back()->toolTip, "Fake usage: 80%");
    EXPECT_EQ(h.views.back()->accessibilityLabel, "label Fake usage: 80%");

    // Once the controller is gone the coordinator's calls reach nothing.
    h.controller.reset();
    // The harness still holds the coordinator after the controller is destroyed, so a callback
    // left in place could reach a dead controller.
    EXPECT_FALSE(h.coordinator->didChange());
}

// The user's choice and the one applied to the coordinator part ways in the Ambrel: the segment
// stays at bar while the choice changes underneath, and the latest choice takes effect on the way
// back.
TEST(ModuleIndicatorController, MovesBetweenItsOwnItemAndTheAmbrel) {
    Harness h;
    h.controller->start();
    h.choice.set(FakeMenuBarPresentation::barAndGraph);
    EXPECT_EQ(h.item()->length(), 46);

    h.place(ModulePlacement::inAmbrel);
    EXPECT_EQ(h.item(), nullptr);
    ASSERT_NE(h.ambrelItem(), nullptr);
    // The segment's width follows the Ambrel mapping of the default choice, never the user's.
    EXPECT_EQ(h.ambrelItem()->length(), 2 + 14 + 2);
    EXPECT_TRUE(h.views.back()->isSegment);
    EXPECT_EQ(h.coordinator->menuBarPresentation(), FakeMenuBarPresentation::bar);
    h.choice.set(FakeMenuBarPresentation::graph);
    // Still 2 + 14 + 2; the width of 46 for graph would give 50.
    EXPECT_EQ(h.ambrelItem()->length(), 18);

    h.place(ModulePlacement::standalone);
    EXPECT_EQ(h.ambrelItem(), nullptr);
    ASSERT_NE(h.item(), nullptr);
    // The graph picked while in the Ambrel was remembered, and it has the same width as the
    // earlier barAndGraph, so the next check on the choice tells them apart.
    EXPECT_EQ(h.item()->length(), 46);
    EXPECT_EQ(h.coordinator->menuBarPresentation(), FakeMenuBarPresentation::graph);

    h.place(ModulePlacement::hidden);
    EXPECT_EQ(h.item(), nullptr);
    EXPECT_FALSE(h.coordinator->isVisible);
}

// Every sample of a placed module redraws from one presentation: placing it again would make the
// presentation several times and apply the unchanged choice again.
TEST(ModuleIndicatorController, ASampleOfAPlacedModuleMakesItsPresentationOnce) {
    for (const auto placement : {ModulePlacement::standalone, ModulePlacement::inAmbrel}) {
        SCOPED_TRACE(static_cast<int>(placement));
        Harness h;
        h.place(placement);
        h.controller->start();
        // A first sample goes before the counting, so work done only once after start is not
        // charged to the samples below.
        h.sample(FakeState::known(testing::fakeSample(0.2)));
        const int choicesApplied = h.coordinator->choicesApplied;
        // The repeated 0.3 shows that an equal sample is redrawn too, since the tooltip may have
        // changed without the state.
        for (const double usage : {0.3, 0.3, 0.7}) {
            h.coordinator->presentationsMade = 0;
            h.coordinator->tooltip = "Fake usage: " + std::to_string(usage);
            h.sample(FakeState::known(testing::fakeSample(usage)));
            EXPECT_EQ(h.coordinator->presentationsMade, 1);
            EXPECT_EQ(h.views.back()->presentation->barFraction, usage);
            const auto shownTooltip =
                placement == ModulePlacement::inAmbrel ? h.views.back()->toolTip : h.item()->toolTip();
            EXPECT_EQ(shownTooltip, h.coordinator->tooltip);
            EXPECT_EQ(h.views.back()->presentation->accessibilityLabel, "label " + h.coordinator->tooltip);
        }
        EXPECT_EQ(h.coordinator->choicesApplied, choicesApplied);
    }
}

// The placement can't be honoured without a host, so the module falls back to its own item and
// doesn't vanish. The autosave name is the one StandaloneIndicator inherits.
TEST(ModuleIndicatorController, InAmbrelWithoutAnAmbrelHostShowsItsOwnItem) {
    Harness h(false);
    h.place(ModulePlacement::inAmbrel);
    h.controller->start();
    ASSERT_NE(h.item(), nullptr);
    EXPECT_EQ(h.item()->autosaveName(), "Quarvel.FakeIndicator");
}

// Both items are checked before the sample, so waiting can't show up as a temporary item outside
// the Ambrel.
TEST(ModuleIndicatorController, WaitsForTheFirstMeasurementWhenItsIndicatorAsks) {
    ControllerHarness<WaitingIndicator> h;
    h.place(ModulePlacement::inAmbrel);
    h.controller->start();
    EXPECT_EQ(h.ambrelItem(), nullptr);
    EXPECT_EQ(h.item(), nullptr);
    h.sample(FakeState::known(testing::fakeSample(1)));
    EXPECT_NE(h.ambrelItem(), nullptr);
}

// Missing hardware has to take effect everywhere: the item goes, the module is reported, its
// settings are disabled and sampling stops.
TEST(ModuleIndicatorController, AnUnavailableModuleDisappearsForTheRestOfTheRun) {
    ControllerHarness<WaitingIndicator> h;
    h.controller->start();
    h.sample(FakeState::known(testing::fakeSample(1)));
    ASSERT_NE(h.item(), nullptr);
    h.sample(FakeState::noHardware());
    EXPECT_EQ(h.item(), nullptr);
    EXPECT_TRUE(h.unavailable.contains(ModuleIdentity::battery));
    EXPECT_FALSE(h.availability->isEnabled());
    EXPECT_FALSE(h.engine->publish);  // sampling stopped
    // Going through hidden makes the return to standalone a real change, which would show the item
    // again if the controller forgot that the module is unavailable.
    h.place(ModulePlacement::hidden);
    h.place(ModulePlacement::standalone);
    EXPECT_EQ(h.item(), nullptr);
}

// Here the placement changes after start but before the first measurement. It can't be acted on
// yet, so it must be kept and used in place of the original standalone one.
TEST(ModuleIndicatorController, RemembersAPlacementDeliveredBeforeVisibilityWasGranted) {
    ControllerHarness<WaitingIndicator> h;
    h.controller->start();
    h.place(ModulePlacement::inAmbrel);
    EXPECT_EQ(h.ambrelItem(), nullptr);
    h.sample(FakeState::known(testing::fakeSample(1)));
    EXPECT_NE(h.ambrelItem(), nullptr);
    EXPECT_EQ(h.item(), nullptr);
}

// Sleep has two steps: the coordinator is told at once, and the asynchronous preparation finishes
// on the queue. The 0.5 must then give way to the engine's placeholder, so no old value is shown
// after waking.
TEST(ModuleIndicatorController, SleepTellsTheCoordinatorAndPublishesThePlaceholder) {
    Harness h;
    h.controller->start();
    h.sample(FakeState::known(testing::fakeSample(0.5)));
    h.willSleep();
    EXPECT_EQ(h.log.back(), "coordinator.willSleep");
    h.queue.runPending();
    EXPECT_EQ(h.log.back(), "coordinator.prepareForSleep");
    EXPECT_EQ(h.coordinator->state(), FakeState::collecting());
    h.didWake();
    // One start from the controller's start and one from waking.
    EXPECT_EQ(h.engine->starts, 2);
}

// Both the opening and the closing click count as engagements, but only an opening sends a signal;
// hence two engagements and one signal after the first pair.
TEST(ModuleIndicatorClicks, ClickOpensThenClosesThePopoverAndDebouncesTheReopen) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.click();
    EXPECT_TRUE(h.host->presented);
    EXPECT_EQ(h.host->title, "CPU");
    EXPECT_TRUE(h.item()->isHighlighted());
    EXPECT_TRUE(h.coordinator->isPopoverPresented);
    EXPECT_EQ(h.telemetry.engagements, (std::vector{EngagementEntryPoint::standaloneModule}));
    ASSERT_EQ(h.telemetry.signals.size(), 1u);
    EXPECT_EQ(h.telemetry.signals[0],
              ProductUsageSignal::modulePopoverOpened(ModulePopoverUsage::standalone(ModuleIdentity::cpu)));
    // An item without a place on screen measures from the top of the usable area.
    EXPECT_EQ(h.coordinator->lastMaximumHeight, 800 - 24);

    h.click();
    EXPECT_FALSE(h.host->presented);
    EXPECT_FALSE(h.item()->isHighlighted());
    EXPECT_FALSE(h.coordinator->isPopoverPresented);
    EXPECT_EQ(h.telemetry.engagements.size(), 2u);

    h.later(0.05);
    h.click();  // the same gesture that closed it: ignored, nothing recorded
    EXPECT_FALSE(h.host->presented);
    EXPECT_EQ(h.telemetry.engagements.size(), 2u);

    // Together with the earlier 0.05 this makes 0.25 seconds since the popover closed, past the
    // debounce of 0.1.
    h.later(0.2);
    h.click();
    EXPECT_TRUE(h.host->presented);
    EXPECT_EQ(h.telemetry.signals.size(), 2u);
}

// Command wins over both ways of asking for the menu, control and the right button, and leaves no
// telemetry behind.
TEST(ModuleIndicatorClicks, CommandClickDoesNothingAtAll) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.click(MouseButton::left, platform::commandModifier | platform::controlModifier);
    h.click(MouseButton::right, platform::commandModifier);
    EXPECT_FALSE(h.host->presented);
    EXPECT_EQ(h.item()->menusShown(), 0);
    EXPECT_TRUE(h.telemetry.engagements.empty());
}

// The open popover has to go before the menu appears. The menu sits 4 below the bar's height of
// 24, at y 28.
TEST(ModuleIndicatorClicks, ControlClickClosesTheAttachedPopoverAndShowsTheMenuBelowTheItem) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.click();
    h.click(MouseButton::left, platform::controlModifier);
    EXPECT_FALSE(h.host->presented);
    EXPECT_EQ(h.item()->menusShown(), 1);
    EXPECT_EQ(h.item()->lastMenuLocation(), (platform::Point{0, 24 + 4}));
    EXPECT_EQ(h.telemetry.engagements.back(), EngagementEntryPoint::contextMenu);
}

// Once detached, the window no longer belongs to the item: the highlight goes and the menu doesn't
// close it. The host still says a popover is presented, so the click must look for a detached
// window first or it would dismiss it.
TEST(ModuleIndicatorClicks, ADetachedWindowSurvivesTheMenuAndComesToTheFrontOnClick) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.click();
    h.hostObject->detach();
    EXPECT_FALSE(h.item()->isHighlighted());
    h.click(MouseButton::right);
    EXPECT_TRUE(h.host->detached);
    EXPECT_EQ(h.item()->menusShown(), 1);
    h.click();
    EXPECT_EQ(h.host->broughtToFront, 1);
    EXPECT_EQ(h.telemetry.engagements,
              (std::vector{EngagementEntryPoint::standaloneModule, EngagementEntryPoint::contextMenu,
                           EngagementEntryPoint::standaloneModule}));
}

// Presenting can fail after the click has been accepted, so highlight, popover state and tooltip
// must all end up as if nothing had opened. The signal is sent only for a popover that really
// opened.
TEST(ModuleIndicatorClicks, APresenterThatRefusesLeavesNothingPresented) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.host->refuse = true;
    h.click();
    EXPECT_FALSE(h.host->presented);
    EXPECT_FALSE(h.item()->isHighlighted());
    EXPECT_FALSE(h.coordinator->isPopoverPresented);
    EXPECT_EQ(h.telemetry.engagements.size(), 1u);  // the click still counts
    EXPECT_TRUE(h.telemetry.signals.empty());
    EXPECT_EQ(h.item()->toolTip(), "Fake usage");
}

// The same click path serves segments, but the highlight falls on the shared Ambrel item and the
// telemetry names the segment as the entry point.
TEST(ModuleIndicatorClicks, ASegmentClickRecordsTheAmbrelEntryPoint) {
    Harness h;
    h.place(ModulePlacement::inAmbrel);
    h.controller->start();
    h.later(5);
    h.clickSegment();
    EXPECT_TRUE(h.host->presented);
    EXPECT_TRUE(h.ambrelItem()->isHighlighted());
    EXPECT_EQ(h.telemetry.engagements, (std::vector{EngagementEntryPoint::ambrelSegment}));
    ASSERT_EQ(h.telemetry.signals.size(), 1u);
    EXPECT_EQ(h.telemetry.signals[0], ProductUsageSignal::modulePopoverOpened(
                                          *ModulePopoverUsage::make(ModuleIdentity::cpu, true)));
    // Moving out of The Ambrel closes the popover.
    h.place(ModulePlacement::standalone);
    EXPECT_FALSE(h.host->presented);
}

// The tooltip is withheld while the popover is open, yet the newest text is not lost: the 70% that
// arrived meanwhile appears on closing.
TEST(ModuleIndicatorClicks, TooltipsHideWhileTheAttachedPopoverShows) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.click();
    h.coordinator->tooltip = "Fake usage: 70%";
    h.sample(FakeState::known(testing::fakeSample(0.7)));
    EXPECT_EQ(h.item()->toolTip(), std::nullopt);
    EXPECT_GT(h.host->toolTipHides, 0);
    // Runs presentationDidEnd without a click on the item, so the tooltip must come back from that
    // callback alone.
    h.hostObject->closeByOutsideClick();
    EXPECT_EQ(h.item()->toolTip(), "Fake usage: 70%");
}

// A sample may change the popover's height, but the popover is placed again only when the size
// really differs.
TEST(ModuleIndicatorClicks, ContentSizeChangesResizeAndReplaceThePopover) {
    Harness h;
    h.controller->start();
    h.later(5);
    h.click();
    // Opening may already have placed the popover, so later counts are compared with this one and
    // not with zero.
    const int placed = h.host->placements;
    h.sample(FakeState::known(testing::fakeSample(0.1)));
    EXPECT_EQ(h.host->placements, placed);  // same size: left where it is
    h.coordinator->contentSize = {320, 500};
    h.sample(FakeState::known(testing::fakeSample(0.2)));
    EXPECT_EQ(h.host->contentSize, (platform::Size{320, 500}));
    EXPECT_EQ(h.host->placements, placed + 1);

    h.hostObject->detach();
    h.host->visibleFrame = platform::Rect{0, 28, 1280, 772};
    h.host->chrome = 28;
    h.sample(FakeState::known(testing::fakeSample(0.3)));
    // A detached window is measured against the whole usable height, less its own chrome of 28 and
    // a margin of 24: 720. The content height of 500 fits and is passed on unchanged.
    EXPECT_EQ(h.coordinator->lastMaximumHeight, 772 - 28 - 24);
    EXPECT_EQ(h.host->detachedSize, (platform::Size{320, 500}));
}

// The functions work with y pointing up, while the rectangles here are written with y pointing
// down, so they are converted on the way in and back on the way out.
TEST(PopoverGeometry, AvailableHeightAndDetachedWindowFrames) {
    // An item 24 high at the top of an 800-high screen whose usable area starts below a 24-high bar.
    const platform::Rect item{1000, 0, 46, 24};
    const platform::Rect visible{0, 24, 1280, 776};
    // From the item's bottom at 24 to the screen's bottom at 800 there are 776, less a margin of
    // 24. Without an item the usable area's top is used, which gives the same 752 here; without a
    // screen there is no room at all.
    EXPECT_EQ(availablePopoverContentHeight(toYUp(item), toYUp(visible)), 800 - 24 - 24);
    EXPECT_EQ(availablePopoverContentHeight(std::nullopt, toYUp(visible)), 776 - 24);
    EXPECT_EQ(availablePopoverContentHeight(toYUp(item), std::nullopt), 0);
    EXPECT_EQ(availableDetachedContentHeight(toYUp(visible), 28), 776 - 28 - 24);

    // The top edge stays where it is.
    auto grown = fromYUp(resizedDetachedWindowFrame(toYUp({100, 100, 320, 200}), {320, 300}, toYUp(visible)));
    // With y pointing up the origin is the bottom edge, so keeping the top at 100 means moving the
    // origin down by the 100 gained in height.
    EXPECT_EQ(grown, (platform::Rect{100, 100, 320, 300}));
    // Taller than the screen: bottom at the visible bottom, top beyond it.
    auto tall = fromYUp(resizedDetachedWindowFrame(toYUp({100, 100, 320, 200}), {320, 900}, toYUp(visible)));
    // Keeping the top at 100 would put the bottom at 1000, below the visible 800, so the window
    // moves up and its top lands at -100. The height itself is not cut.
    EXPECT_EQ(tall, (platform::Rect{100, 800 - 900, 320, 900}));
}

}  // namespace
}  // namespace pelorix

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Pelorix/modules/AmbrelSegmentHosting.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/ModuleClickDecision.h"
#include "Pelorix/modules/ModuleDisplayName.h"
#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModulePopoverHosting.h"
#include "Pelorix/modules/ModuleSamplingRuntime.h"
#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "Pelorix/modules/ModuleStatusView.h"
#include "Pelorix/modules/PopoverGeometry.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"
#include "platform/Menu.h"
#include "platform/StatusBar.h"

namespace pelorix {

// What every monitor module's controller is built from, apart from its own types. The
// application controller fills it from the preferences, the status bar and the views layer.
struct ModuleControllerServices {
    platform::StatusBar* statusBar = nullptr;
    // Runs the coordinator's preparation for sleep; its clock dates popover ends.
    platform::MainQueue* mainQueue = nullptr;
    ModulePlacementsSubscribe placements;
    SleepEventsSubscribe sleepEvents;
    // Tells the preferences whether the module is available on this machine.
    std::function<void(ModuleIdentity, bool)> setModuleAvailable;
    // Builds the module's context menu when it is about to be shown; none for no menu.
    std::function<platform::Menu()> makeContextMenu;
    AmbrelSegmentHosting* ambrelHost = nullptr;
    ProductTelemetry* telemetry = nullptr;
    ModulePopoverHostFactory makePopoverHost;
    ModuleStatusViewFactory makeStatusView;
    // A fixed maximum popover content height that replaces the computed one; none normally.
    std::optional<double> maximumPopoverContentHeight;
};

// One monitor module's presence in the menu bar: its own status item, its segment of The
// Ambrel, or nothing, following its placement and the visibility its sampling runtime grants;
// it hands every sampled state to the coordinator, keeps the views in step, and opens, sizes,
// detaches and closes the module's popover. Main thread only.
template <ModuleIndicator Indicator>
class ModuleIndicatorController final : public Module {
public:
    using State = typename Indicator::State;
    using Coordinator = typename Indicator::Coordinator;
    using MenuBarPresentation = typename Indicator::MenuBarPresentation;
    using PresentationSubscribe = MenuBarPresentationSubscribe<MenuBarPresentation>;

    struct Parts {
        std::unique_ptr<ModuleSampling<State>> sampling;
        std::shared_ptr<Coordinator> coordinator;
        std::shared_ptr<ModuleSettingsAvailability> settingsAvailability;
        // The user's menu-bar choice: the current value on subscription and every change.
        PresentationSubscribe menuBarPresentation;
        // The width an item or segment needs for a choice.
        std::function<double(const MenuBarPresentation&)> widthFor;
        std::function<std::unique_ptr<ModuleViewContent>(Coordinator&, std::function<void()> dismiss)>
            makePopoverContent;
        std::function<std::unique_ptr<ModuleViewContent>()> makeSettingsContent;
    };

    ModuleIndicatorController(ModuleControllerServices services, Parts parts)
        : services_(std::move(services)), parts_(std::move(parts)), alive_(std::make_shared<bool>(true)) {
        // A coordinator whose presentation changes on its own (network details, fan control)
        // asks for a redraw through this; the others never call it.
        std::weak_ptr<bool> alive = alive_;
        parts_.coordinator->setDidChange([this, alive] {
            if (!alive.expired()) refreshPresentation();
        });
    }

    ~ModuleIndicatorController() override {
        *alive_ = false;
        parts_.coordinator->setDidChange(nullptr);
        // The Ambrel outlives its segments' modules.
        if (segmentView_ && services_.ambrelHost) services_.ambrelHost->removeSegment(Indicator::identity);
    }
    ModuleIndicatorController(const ModuleIndicatorController&) = delete;
    ModuleIndicatorController& operator=(const ModuleIndicatorController&) = delete;

    // Module.
    ModuleIdentity identity() const override { return Indicator::identity; }
    std::shared_ptr<ModuleViewContent> settingsContent() override {
        if (!parts_.makeSettingsContent) return nullptr;
        return parts_.makeSettingsContent();
    }
    std::shared_ptr<ModuleSettingsAvailability> settingsAvailability() override { return parts_.settingsAvailability; }

    void start() override {
        parts_.coordinator->start();
        observePlacement();
        samplingRuntime().start();
    }

    void stop() override {
        parts_.coordinator->stop();
        samplingRuntime().stop();
        placementObservation_.cancel();
        hideAll();
    }

    // Clicks: the status item's, or the one The Ambrel routed to this module's segment.
    void handleClick(ClickModifiers modifiers, bool isSecondary) {
        const auto action = decideModuleClick({.modifiers = modifiers,
                                               .isSecondary = isSecondary,
                                               .hasAnchor = popoverAnchor().has_value(),
                                               .hasDetachedWindow = hasDetachedWindow(),
                                               .isPopoverShown = isPopoverShown(),
                                               .secondsSinceLastPopoverEnd = nowSeconds() - popoverClosedTime_});
        const bool isInAmbrel = segmentView_ != nullptr;
        if (recordsPopoverEngagement(action)) {
            telemetry().recordEngagement(isInAmbrel ? EngagementEntryPoint::ambrelSegment
                                                    : EngagementEntryPoint::standaloneModule);
        }
        switch (action) {
            case ModuleClickAction::ignore: return;
            case ModuleClickAction::showContextMenu: showContextMenu(); return;
            case ModuleClickAction::bringDetachedToFront: popoverHost().bringDetachedWindowToFront(); return;
            case ModuleClickAction::dismissPopover: popoverHost().dismiss(); return;
            case ModuleClickAction::showPopover: {
                if (showPopover()) {
                    if (auto usage = ModulePopoverUsage::make(Indicator::identity, isInAmbrel)) {
                        telemetry().record(ProductUsageSignal::modulePopoverOpened(*usage));
                    }
                }
                return;
            }
        }
    }

    bool isPopoverShown() const { return popoverHost_ && popoverHost_->hasPresentedPopover() && popoverHost_->didPresentPopover(); }
    bool hasDetachedWindow() const { return popoverHost_ && popoverHost_->hasDetachedWindow(); }

    std::optional<PopoverAnchor> popoverAnchor() const {
        if (statusItem_) return PopoverAnchor{statusItem_.get(), {0, 0, statusItem_->length(), statusItem_->height()}};
        if (segmentView_ && services_.ambrelHost) return services_.ambrelHost->segmentAnchor(Indicator::identity);
        return std::nullopt;
    }

    // Re-reads the coordinator's presentation into the views, tooltips and accessibility labels.
    void refreshPresentation() {
        const auto presentation = parts_.coordinator->presentation();
        if (statusView_) statusView_->apply(presentation);
        if (segmentView_) segmentView_->apply(presentation);
        if (isPopoverShown() && !hasDetachedWindow()) {
            hideTooltipWindows();
        } else {
            showTooltip(presentation.tooltip);
        }
        if (statusItem_) statusItem_->setAccessibilityLabel(presentation.accessibilityLabel);
        if (segmentView_) segmentView_->setAccessibilityLabel(presentation.accessibilityLabel);
        resizePopover();
    }

    // Moves an open popover under where the item or segment is now.
    void repositionPopover() {
        if (!popoverHost_) return;
        if (auto anchor = popoverAnchor()) popoverHost_->placePopoverWindow(*anchor);
    }

    // The popover content's own close action: a floating window stays open.
    void dismissPopover() {
        if (popoverHost_ && !popoverHost_->hasDetachedWindow()) popoverHost_->dismiss();
    }

    // For tests and the application controller.
    platform::StatusItem* statusItem() const { return statusItem_.get(); }
    bool hasAmbrelSegment() const { return segmentView_ != nullptr; }
    Coordinator& coordinator() const { return *parts_.coordinator; }
    ModulePopoverHosting* popoverHostIfCreated() const { return popoverHost_.get(); }

private:
    // Placement and visibility.

    void observePlacement() {
        if (placementObservation_.isActive()) return;
        // Shared: a publisher may call copies of the callback.
        auto last = std::make_shared<std::optional<ModulePlacement>>();
        placementObservation_ = services_.placements([this, last](const ModulePlacementMap& placements) {
            auto found = placements.find(Indicator::identity);
            const auto placement = found == placements.end() ? ModulePlacement::standalone : found->second;
            if (*last == placement) return;
            *last = placement;
            latestPlacement_ = placement;
            if (runtimeRequestsVisibility_ && isPlaceable()) apply(placement);
        });
    }

    ModuleSamplingRuntime<State>& samplingRuntime() {
        if (!samplingRuntime_) {
            samplingRuntime_ = std::make_unique<ModuleSamplingRuntime<State>>(
                Indicator::identity, services_.placements, services_.sleepEvents, *parts_.sampling,
                typename ModuleSamplingRuntime<State>::Callbacks{
                    .setVisible = [this](bool visible) { setRuntimeVisible(visible); },
                    .publish = [this](const State& state) { receive(state); },
                    .willSleep = [this] { prepareCoordinatorForSleep(); }});
        }
        return *samplingRuntime_;
    }

    void prepareCoordinatorForSleep() {
        parts_.coordinator->systemWillSleep();
        if (services_.mainQueue) platform::spawn(*services_.mainQueue, prepareForSleep(parts_.coordinator));
    }

    static platform::Task<void> prepareForSleep(std::shared_ptr<Coordinator> coordinator) {
        co_await coordinator->prepareForSleep();
    }

    void setRuntimeVisible(bool visible) {
        runtimeRequestsVisibility_ = visible;
        if (!visible) {
            hideAll();
        } else if (isPlaceable()) {
            apply(latestPlacement_);
        }
    }

    void receive(const State& state) {
        parts_.coordinator->publish(state);
        const bool available = Indicator::isAvailable(parts_.coordinator->state());
        if (services_.setModuleAvailable) services_.setModuleAvailable(Indicator::identity, available);
        // Its subscribers hear only real changes.
        if (parts_.settingsAvailability && parts_.settingsAvailability->isEnabled() != available) {
            parts_.settingsAvailability->setEnabled(available);
        }
        samplingRuntime().setModuleAvailable(available);
        // Placing again what already stands would only compute the presentation twice per sample.
        if (available && runtimeRequestsVisibility_ && isPlaceable() && !isPlacedAs(latestPlacement_)) {
            apply(latestPlacement_);
        }
        refreshPresentation();
    }

    // Whether the views stand as apply(placement) would leave them.
    bool isPlacedAs(ModulePlacement placement) const {
        if (placement == ModulePlacement::hidden) return !statusItem_ && !segmentView_;
        if (placement == ModulePlacement::inAmbrel && services_.ambrelHost) return segmentView_ && !statusItem_;
        return statusItem_ && !segmentView_;
    }

    bool isPlaceable() const {
        return !(Indicator::waitsForFirstMeasurement && parts_.coordinator->state() == State::collecting());
    }

    void apply(ModulePlacement placement) {
        if (placement != ModulePlacement::hidden) parts_.coordinator->setVisible(true);
        if (placement == ModulePlacement::hidden) {
            hideAll();
        } else if (placement == ModulePlacement::inAmbrel && services_.ambrelHost) {
            removeStatusItem();
            installAmbrelSegment();
            observeMenuBarPresentation();
            updateMenuBarPresentation();
        } else {
            removeAmbrelSegment();
            observeMenuBarPresentation();
            updateMenuBarPresentation();
            makeStatusItem();
        }
    }

    void hideAll() {
        parts_.coordinator->setVisible(false);
        if (popoverHost_) popoverHost_->dismiss();
        menuBarPresentationObservation_.cancel();
        removeAmbrelSegment();
        removeStatusItem();
    }

    void removeStatusItem() {
        if (!statusItem_) return;
        if (popoverHost_) popoverHost_->dismiss();
        statusItem_.reset();
        statusView_.reset();
    }

    void removeAmbrelSegment() {
        if (!segmentView_) return;
        if (popoverHost_) popoverHost_->dismiss();
        if (services_.ambrelHost) services_.ambrelHost->removeSegment(Indicator::identity);
        segmentView_.reset();
    }

    void makeStatusItem() {
        if (statusItem_) return;
        const double width = parts_.widthFor(parts_.coordinator->menuBarPresentation());
        auto item = services_.statusBar->makeItem(Indicator::statusItemAutosaveName(), width);
        std::weak_ptr<bool> alive = alive_;
        item->setClickHandler([this, alive](const platform::StatusItemClick& click) {
            if (alive.expired()) return;
            handleClick(clickModifiersOf(click), click.isSecondary());
        });
        statusView_ = services_.makeStatusView({width, item->height()}, false);
        item->setContent(statusView_->takeContent());
        statusItem_ = std::move(item);
        refreshPresentation();
    }

    void installAmbrelSegment() {
        if (!services_.ambrelHost || segmentView_) return;
        const auto presentation =
            Indicator::ambrelMenuBarPresentation(defaultPresentationOf<MenuBarPresentation>());
        const double width = parts_.widthFor(presentation);
        segmentView_ = services_.makeStatusView({width, 20}, true);
        std::weak_ptr<bool> alive = alive_;
        services_.ambrelHost->install(AmbrelSegment{
            Indicator::identity, std::shared_ptr<platform::StatusItemContent>(segmentView_->takeContent()), width,
            [this, alive](ClickModifiers modifiers, bool isSecondary) {
                if (!alive.expired()) handleClick(modifiers, isSecondary);
            },
            [this, alive] {
                if (!alive.expired()) repositionPopover();
            }});
    }

    void observeMenuBarPresentation() {
        if (menuBarPresentationObservation_.isActive() || !parts_.menuBarPresentation) return;
        auto last = std::make_shared<std::optional<MenuBarPresentation>>();
        menuBarPresentationObservation_ =
            parts_.menuBarPresentation([this, last](const MenuBarPresentation& choice) {
                if (*last == choice) return;
                *last = choice;
                latestMenuBarPresentation_ = choice;
                updateMenuBarPresentation();
            });
    }

    void updateMenuBarPresentation() {
        // A segment's width never follows the user's choice; its drawing uses the Ambrel mapping.
        const auto inEffect = segmentView_ ? Indicator::ambrelMenuBarPresentation(latestMenuBarPresentation_)
                                           : latestMenuBarPresentation_;
        parts_.coordinator->setMenuBarPresentation(inEffect);
        const double width = parts_.widthFor(inEffect);
        if (statusItem_ && statusItem_->length() != width) statusItem_->setLength(width);
        refreshPresentation();
    }

    // Tooltips.

    void refreshTooltip() { showTooltip(parts_.coordinator->presentation().tooltip); }

    void showTooltip(const std::string& tooltip) {
        if (statusItem_) statusItem_->setToolTip(tooltip);
        if (segmentView_) segmentView_->setToolTip(tooltip);
    }

    void hideTooltipWindows() {
        if (statusItem_) statusItem_->setToolTip(std::nullopt);
        if (segmentView_) segmentView_->setToolTip(std::nullopt);
        if (popoverHost_) popoverHost_->hideToolTipWindows();
    }

    // The popover.

    ModulePopoverHosting& popoverHost() {
        if (!popoverHost_) {
            std::weak_ptr<bool> alive = alive_;
            auto guarded = [this, alive](void (ModuleIndicatorController::*action)()) {
                return [this, alive, action] {
                    if (!alive.expired()) (this->*action)();
                };
            };
            popoverHost_ = services_.makePopoverHost({guarded(&ModuleIndicatorController::popoverDidDetach),
                                                      guarded(&ModuleIndicatorController::resizePopover),
                                                      guarded(&ModuleIndicatorController::popoverPresentationDidEnd)});
        }
        return *popoverHost_;
    }

    bool showPopover() {
        auto anchor = popoverAnchor();
        if (!anchor) return false;
        auto& host = popoverHost();
        hideTooltipWindows();
        parts_.coordinator->setPopoverPresented(true);
        const auto size = parts_.coordinator->popoverContentSize(availablePopoverContentHeight());
        std::weak_ptr<bool> alive = alive_;
        auto content = parts_.makePopoverContent(*parts_.coordinator, [this, alive] {
            if (!alive.expired()) dismissPopover();
        });
        if (host.present(std::move(content), std::string(moduleDisplayName(Indicator::identity)), size, *anchor)) {
            anchor->item->setHighlighted(true);
            return true;
        }
        parts_.coordinator->setPopoverPresented(false);
        refreshTooltip();
        return false;
    }

    void showContextMenu() {
        auto anchor = popoverAnchor();
        if (!anchor) return;
        telemetry().recordEngagement(EngagementEntryPoint::contextMenu);
        if (popoverHost_ && !popoverHost_->hasDetachedWindow()) popoverHost_->dismiss();
        if (!services_.makeContextMenu) return;
        // Below the item: the menu's top-left 4 points under the item's bottom edge.
        anchor->item->popUpMenu(services_.makeContextMenu(), {0, anchor->item->height() + 4});
    }

    double availablePopoverContentHeight() const {
        if (services_.maximumPopoverContentHeight) return *services_.maximumPopoverContentHeight;
        if (!popoverHost_) return 0;
        if (auto frame = popoverHost_->detachedWindowFrame()) {
            return availableDetachedContentHeight(toYUp(popoverHost_->visibleScreenFrame(*frame)),
                                                  popoverHost_->detachedWindowChromeHeight());
        }
        auto anchor = popoverAnchor();
        if (!anchor) return 0;
        const auto itemFrame = anchor->item->screenFrame();
        std::optional<platform::Rect> anchorOnScreen;
        if (!itemFrame.isEmpty()) anchorOnScreen = anchor->onScreen(itemFrame);
        const auto visible = popoverHost_->visibleScreenFrame(anchorOnScreen.value_or(itemFrame));
        return pelorix::availablePopoverContentHeight(toYUp(anchorOnScreen), toYUp(visible));
    }

    void resizePopover() {
        if (!popoverHost_) return;
        const auto size = parts_.coordinator->popoverContentSize(availablePopoverContentHeight());
        if (popoverHost_->hasDetachedWindow()) {
            popoverHost_->resizeDetachedWindow(size);
            return;
        }
        auto current = popoverHost_->presentedContentSize();
        if (!current || *current == size) return;
        popoverHost_->setPresentedContentSize(size);
        if (auto anchor = popoverAnchor()) popoverHost_->placePopoverWindow(*anchor);
    }

    void popoverDidDetach() {
        if (auto anchor = popoverAnchor()) anchor->item->setHighlighted(false);
        refreshTooltip();
    }

    void popoverPresentationDidEnd() {
        parts_.coordinator->setPopoverPresented(false);
        popoverClosedTime_ = nowSeconds();
        if (auto anchor = popoverAnchor()) anchor->item->setHighlighted(false);
        refreshTooltip();
    }

    double nowSeconds() const {
        return std::chrono::duration<double>(services_.mainQueue->clock().wallNow().time_since_epoch()).count();
    }

    ProductTelemetry& telemetry() const { return *services_.telemetry; }

    ModuleControllerServices services_;
    Parts parts_;
    std::shared_ptr<bool> alive_;

    std::unique_ptr<ModuleStatusView> statusView_;
    std::unique_ptr<ModuleStatusView> segmentView_;
    platform::Subscription menuBarPresentationObservation_;
    platform::Subscription placementObservation_;
    ModulePlacement latestPlacement_ = ModulePlacement::standalone;
    MenuBarPresentation latestMenuBarPresentation_ = defaultPresentationOf<MenuBarPresentation>();
    double popoverClosedTime_ = 0;
    bool runtimeRequestsVisibility_ = false;
    std::unique_ptr<platform::StatusItem> statusItem_;
    std::unique_ptr<ModuleSamplingRuntime<State>> samplingRuntime_;
    std::unique_ptr<ModulePopoverHosting> popoverHost_;
};

}  // namespace pelorix

/*
 * Keeps a status bar item showing the date and opens a popover or a context menu when it is
 * clicked. start follows the module's visibility: showing installs the item and begins monitoring,
 * hiding undoes both. The timer, a clock change, a changed world-clock list and the opening of the
 * popover share one pair of steps, rendering for one instant and scheduling the next refresh from
 * that same instant. presentation_ tells one popover from the next, and the host reports closing
 * through popoverDidClose. The timer, the click handler and the popover hooks check a weak alive_
 * token before they touch the controller.
 */
#include "Pelorix/date/MenuBarDateController.h"

#include <algorithm>
#include <cmath>

#include "Pelorix/date/CalendarViewModel.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix {

namespace {

constexpr double kReopenDebounceSeconds = 0.1;

// Positive when a is the later instant.
double secondsBetween(platform::ContinuousInstant a, platform::ContinuousInstant b) {
    return std::chrono::duration<double>(a - b).count();
}

}  // namespace

MenuBarDateController::MenuBarDateController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), alive_(std::make_shared<bool>(true)) {}

MenuBarDateController::~MenuBarDateController() {
    *alive_ = false;
    // alive_ is still held while this body runs, so a popover end reported during the removal
    // still reaches popoverDidClose.
    stopMonitoringVisibleEvents();
    removeStatusItem();
}

// A starting size, used until the content reports its own height: 575 without clocks, 679 with one
// (607 + 72), and 751 with two or more, as further clocks add no height.
platform::Size MenuBarDateController::initialPopoverContentSize(std::size_t worldClockCount) {
    if (worldClockCount == 0) return {popoverWidth, 575};
    return {popoverWidth, 607 + 72 * static_cast<double>(std::min<std::size_t>(worldClockCount, 2))};
}

// The limit itself counts as within: 0.05 and 0.1 seconds are, 0.25 is not. Without this check, a
// click that closes a transient popover could also reach the item and open it again at once.
bool MenuBarDateController::isWithinReopenDebounce(double secondsSincePopoverClosed) {
    return std::fabs(secondsSincePopoverClosed) <= kReopenDebounceSeconds;
}

std::shared_ptr<ModuleViewContent> MenuBarDateController::makeSettingsPage() {
    if (!dependencies_.makeSettingsPage) return nullptr;
    return dependencies_.makeSettingsPage();
}

// Start and visibility.

void MenuBarDateController::start() {
    // A second start does nothing while the observer exists; stop resets it, so the controller can
    // be started again.
    if (visibilityObserver_) return;
    std::weak_ptr<bool> alive = alive_;
    visibilityObserver_ = std::make_unique<ModuleVisibilityObserver>(
        ModuleIdentity::date,
        [this](std::function<void(const ModulePlacementMap&)> callback) {
            return dependencies_.preferences.modulePlacements.subscribe(std::move(callback));
        },
        [this, alive](bool visible) {
            if (!alive.expired()) setStatusItemVisible(visible);
        });
    visibilityObserver_->start();
}

// Ends the observations only. The item and its refresh timer stay until removeStatusItem runs.
void MenuBarDateController::stop() {
    if (visibilityObserver_) {
        visibilityObserver_->stop();
        visibilityObserver_.reset();
    }
    stopMonitoringVisibleEvents();
}

void MenuBarDateController::setStatusItemVisible(bool visible) {
    if (visible) {
        installStatusItem();
        startMonitoringVisibleEvents();
    } else {
        // Monitoring ends before the item goes: a world-clock or time change handled afterwards
        // would schedule a new timer for an item that no longer exists.
        stopMonitoringVisibleEvents();
        removeStatusItem();
    }
}

void MenuBarDateController::installStatusItem() {
    if (statusItem_) return;
    auto view = dependencies_.makeView ? dependencies_.makeView() : nullptr;
    // Not owned: the view is handed to the status item below, and this pointer stays for rendering
    // and measuring. It is valid only as long as the item holds the view.
    view_ = view.get();
    statusItem_ = dependencies_.statusBar.makeItem(autosaveName, view_ ? view_->preferredWidth() : 0);
    statusItem_->setToolTip(std::string(statusItemTooltip));
    std::weak_ptr<bool> alive = alive_;
    statusItem_->setClickHandler([this, alive](const platform::StatusItemClick& click) {
        if (!alive.expired()) handleStatusItemClick(click);
    });
    if (view) statusItem_->setContent(std::move(view));
    // Title and timer use one instant; with two readings, a minute passing in between could leave
    // the old title up until the refresh after next.
    const Instant at = now();
    renderStatusItem(at, currentWorldClocks());
    scheduleRefreshTimer(at, currentWorldClocks());
}

void MenuBarDateController::removeStatusItem() {
    // The popover goes first because its anchor points at the status item.
    closePresentedPopover();
    if (refreshTimer_) {
        dependencies_.mainQueue.cancel(*refreshTimer_);
        refreshTimer_.reset();
    }
    nextRefresh_.reset();
    // Cleared before the item, which owns the view, is destroyed.
    view_ = nullptr;
    statusItem_.reset();
}

void MenuBarDateController::startMonitoringVisibleEvents() {
    if (isMonitoringVisibleEvents_) return;
    isMonitoringVisibleEvents_ = true;
    // Forgets the list of an earlier monitoring period, so the first notification is never taken
    // for a repeat.
    lastWorldClocks_.reset();
    std::weak_ptr<bool> alive = alive_;
    worldClocksObservation_ =
        dependencies_.preferences.worldClocks.subscribe([this, alive](const std::vector<WorldClock>& clocks) {
            // The preferences tell before they store: the list passed in is the new one.
            if (alive.expired() || !isMonitoringVisibleEvents_) return;
            if (lastWorldClocks_ && *lastWorldClocks_ == clocks) return;
            lastWorldClocks_ = clocks;
            const Instant at = now();
            renderStatusItem(at, clocks);
            scheduleRefreshTimer(at, clocks);
            // A changed list can change the item's width, and with it the rectangle the popover is
            // attached to.
            if (hasPresentedPopover()) positionPopover();
        });
    if (dependencies_.systemTime) {
        systemTimeObservation_ = dependencies_.systemTime->onChange([this, alive](platform::SystemTimeChange) {
            // The change may be announced in the middle of other work: refresh on a later turn.
            dependencies_.mainQueue.post([this, alive] {
                if (!alive.expired()) systemDateChanged();
            });
        });
    }
}

void MenuBarDateController::stopMonitoringVisibleEvents() {
    if (!isMonitoringVisibleEvents_) return;
    systemTimeObservation_.cancel();
    worldClocksObservation_.cancel();
    lastWorldClocks_.reset();
    isMonitoringVisibleEvents_ = false;
}

void MenuBarDateController::systemDateChanged() {
    // Tested here because this runs on a later turn, when monitoring may already have stopped.
    if (!isMonitoringVisibleEvents_) return;
    const Instant at = now();
    renderStatusItem(at, currentWorldClocks());
    scheduleRefreshTimer(at, currentWorldClocks());
}

// Title and timer.

void MenuBarDateController::renderStatusItem(Instant at, const std::vector<WorldClock>& clocks) {
    if (!statusItem_) return;
    const CalendarSettings calendar = dependencies_.calendar();
    const LocaleSettings locale = dependencies_.locale();
    // Built for this render only: the date parts use nothing but its calendar and locale, read
    // afresh so they follow a changed zone.
    const CalendarViewModel viewModel(at, calendar, locale, {});
    const auto parts = viewModel.menuBarDateParts(at);
    const MenuBarDateDisplay display =
        menuBarDateDisplay(parts.badgeDayNumber, parts.weekdayMonthText, clocks, at, calendar, locale);
    if (view_) {
        view_->show(display);
        // Measured after show, since the preferred width may depend on the text just set.
        statusItem_->setLength(view_->preferredWidth());
    }
    statusItem_->setAccessibilityLabel(display.accessibilityLabel);
}

void MenuBarDateController::scheduleRefreshTimer(Instant at, const std::vector<WorldClock>& clocks) {
    auto& queue = dependencies_.mainQueue;
    // At most one refresh is pending, so each new schedule replaces the previous one.
    if (refreshTimer_) queue.cancel(*refreshTimer_);
    refreshTimer_.reset();
    // No value means nothing on display needs a timed refresh, and no timer is left running.
    nextRefresh_ = nextMenuBarDateRefresh(at, hasMenuBarClock(clocks), dependencies_.calendar());
    if (!nextRefresh_) return;
    // The queue's timers run on the continuous clock; a wall-clock jump in between is a clock
    // change, which reschedules from the new time.
    const auto wait = std::chrono::duration_cast<platform::ContinuousDuration>(*nextRefresh_ - at);
    std::weak_ptr<bool> alive = alive_;
    // The wall-clock gap is added to the continuous clock: at 10:00:45 with the next refresh due
    // at 10:01:00, the timer fires 15 seconds from now.
    refreshTimer_ = queue.schedule(queue.clock().now() + wait, [this, alive] {
        if (alive.expired()) return;
        // This timer has fired, so its handle is dropped before the refresh below schedules the
        // next one and would try to cancel it.
        refreshTimer_.reset();
        refreshStatusItem();
    });
}

void MenuBarDateController::refreshStatusItem() {
    const Instant at = now();
    renderStatusItem(at, currentWorldClocks());
    scheduleRefreshTimer(at, currentWorldClocks());
}

// Clicks.

bool MenuBarDateController::handleStatusItemClick(const platform::StatusItemClick& click) {
    // Context clicks are taken out first and count as handled even when showContextMenu declines
    // to open the menu.
    if (isContextClick(click)) {
        showContextMenu();
        return true;
    }
    if (!shouldTogglePopover(click)) return false;
    // Engagement is counted for the click itself; the opened signal follows only once the popover
    // is really on screen.
    dependencies_.telemetry.recordEngagement(EngagementEntryPoint::date);
    if (!showPopover()) return false;
    dependencies_.telemetry.record(
        ProductUsageSignal::modulePopoverOpened(ModulePopoverUsage::standalone(ModuleIdentity::date)));
    return true;
}

bool MenuBarDateController::isContextClick(const platform::StatusItemClick& click) const {
    return statusItem_ && click.isSecondary();
}

// True only when the click should open the popover. The method also does the closing half of the
// toggle itself and then returns false, so a closing click is not counted as an engagement.
bool MenuBarDateController::shouldTogglePopover(const platform::StatusItemClick& click) {
    if (!statusItem_) return false;
    if (click.hasModifier(platform::commandModifier) || click.hasModifier(platform::controlModifier) ||
        click.button != platform::MouseButton::left) {
        return false;
    }
    // Unset until a popover has closed once, so the first click is not held back.
    if (popoverClosedTime_ &&
        isWithinReopenDebounce(secondsBetween(dependencies_.mainQueue.clock().now(), *popoverClosedTime_))) {
        return false;
    }
    if (hasPresentedPopover() && popoverHost_->didPresentPopover()) {
        // A popover held open by a running action stays, and the click still opens nothing new.
        closePopoverUnlessSuppressed();
        return false;
    }
    return true;
}

void MenuBarDateController::showContextMenu() {
    // While an action holds the popover open, the menu is refused, because showing it would close
    // that popover.
    if (isPopoverDismissalSuppressed_ || !statusItem_) return;
    dependencies_.telemetry.recordEngagement(EngagementEntryPoint::contextMenu);
    closePresentedPopover();
    if (!dependencies_.contextMenu) return;
    // The item stays highlighted while its menu is open.
    statusItem_->popUpMenu(dependencies_.contextMenu->makeMenu(), {0, statusItem_->height() + 4});
}

// The popover.

bool MenuBarDateController::showPopover() {
    if (!statusItem_) return false;
    const Instant at = now();
    // A copy, since creating and presenting the content runs outside code that may change the
    // stored list before its size is read below.
    const std::vector<WorldClock> clocks = currentWorldClocks();
    renderStatusItem(at, clocks);
    scheduleRefreshTimer(at, clocks);
    if (!dependencies_.makePopover || !dependencies_.makePopoverHost) return false;

    // The tooltip is off while the popover is up. Both ways out put it back: the failure branch
    // below and popoverDidClose.
    statusItem_->setToolTip(std::nullopt);
    // The host is created at the first opening and reused for later ones.
    if (!popoverHost_) {
        std::weak_ptr<bool> alive = alive_;
        popoverHost_ = dependencies_.makePopoverHost(ModulePopoverHosting::Callbacks{
            .didDetach = {},
            .didStyleDetachedWindow = {},
            .presentationDidEnd =
                [this, alive] {
                    if (!alive.expired()) popoverDidClose();
                },
        });
    }
    popoverHost_->hideToolTipWindows();
    // Raised before the content is built, because the hooks carry this number; height reports from
    // earlier content stop matching from here on.
    const std::uint64_t presentation = ++presentation_;
    auto content = dependencies_.makePopover(makePopoverHooks(presentation));
    const bool shown = content && popoverHost_->present(std::move(content), "Calendar",
                                                         initialPopoverContentSize(clocks.size()), anchor());
    // Building or presenting the content may run callbacks that start another presentation or
    // remove the item, so success is checked against the current state as well.
    if (!shown || presentation != presentation_ || !statusItem_) {
        if (popoverHost_->hasPresentedPopover()) popoverHost_->dismiss();
        if (statusItem_) statusItem_->setToolTip(std::string(statusItemTooltip));
        return false;
    }
    // Each popover starts out transient, whatever hold was set before it appeared.
    setPopoverDismissalSuppressed(false);
    positionPopover();
    statusItem_->setHighlighted(true);
    return true;
}

DatePopoverHooks MenuBarDateController::makePopoverHooks(std::uint64_t presentation) {
    std::weak_ptr<bool> alive = alive_;
    // Wraps an action so that it takes whatever arguments its hook has and does nothing once the
    // token has expired.
    auto weakly = [this, alive](auto action) {
        return [this, alive, action](auto... arguments) {
            if (!alive.expired()) action(*this, arguments...);
        };
    };
    // now must return a value even after the controller is gone, so it falls back to the system
    // clock.
    return DatePopoverHooks{
        .closePopover = weakly([](MenuBarDateController& self) { self.closePopover(); }),
        .closePopoverUnlessSuppressed =
            weakly([](MenuBarDateController& self) { self.closePopoverUnlessSuppressed(); }),
        .setDismissalSuppressed =
            weakly([](MenuBarDateController& self, bool suppressed) { self.setPopoverDismissalSuppressed(suppressed); }),
        .activatePopover = weakly([](MenuBarDateController& self) { self.activatePopover(); }),
        .contentHeightDidChange = weakly([presentation](MenuBarDateController& self, double height) {
            self.popoverContentHeightDidChange(presentation, height);
        }),
        .now = [this, alive] { return alive.expired() ? std::chrono::system_clock::now() : now(); },
    };
}

void MenuBarDateController::closePopover() { closePresentedPopover(); }

void MenuBarDateController::closePopoverUnlessSuppressed() {
    if (!isPopoverDismissalSuppressed_) closePresentedPopover();
}

void MenuBarDateController::closePresentedPopover() {
    // The hold is released before dismissing, so closePopover also closes a popover that an action
    // was holding.
    setPopoverDismissalSuppressed(false);
    if (popoverHost_ && popoverHost_->hasPresentedPopover()) popoverHost_->dismiss();
}

// While held, the popover stops being transient: a click outside or an Escape its content does
// not take no longer closes it, so only the action's completion does.
void MenuBarDateController::setPopoverDismissalSuppressed(bool suppressed) {
    isPopoverDismissalSuppressed_ = suppressed;
    if (popoverHost_) popoverHost_->setTransient(!suppressed);
}

void MenuBarDateController::activatePopover() {
    if (hasPresentedPopover() && statusItem_) popoverHost_->placePopoverWindow(anchor());
}

void MenuBarDateController::closePopoverAndOpenSettings() {
    // A held popover blocks this entirely: it stays open and the settings do not appear.
    if (isPopoverDismissalSuppressed_) return;
    closePresentedPopover();
    if (dependencies_.openSettings) dependencies_.openSettings();
}

void MenuBarDateController::popoverDidClose() {
    setPopoverDismissalSuppressed(false);
    // Taken from the continuous clock, so a change of the wall clock cannot stretch or skip the
    // reopen delay.
    popoverClosedTime_ = dependencies_.mainQueue.clock().now();
    // The item may already be gone when the host reports the end.
    if (statusItem_) {
        statusItem_->setHighlighted(false);
        statusItem_->setToolTip(std::string(statusItemTooltip));
    }
}

void MenuBarDateController::popoverContentHeightDidChange(std::uint64_t presentation, double height) {
    // Drops late reports from content that has been replaced or closed.
    if (presentation != presentation_ || !hasPresentedPopover()) return;
    if (!std::isfinite(height) || height <= 0) return;
    // Rounded up so that a fractional height is not cut off: 612.3 becomes 613.
    const double rounded = std::ceil(height);
    const auto size = popoverHost_->presentedContentSize();
    // An unchanged size ends here; otherwise a resize that makes the content report the same
    // height again could go round endlessly.
    if (size && size->width == popoverWidth && size->height == rounded) return;
    popoverHost_->setPresentedContentSize({popoverWidth, rounded});
    positionPopover();
}

void MenuBarDateController::positionPopover() {
    if (hasPresentedPopover() && statusItem_) popoverHost_->placePopoverWindow(anchor());
}

// The rectangle is in the item's own coordinates and is built for each call, because the item's
// length changes with its text. The item pointer is not owned.
PopoverAnchor MenuBarDateController::anchor() const {
    if (!statusItem_) return {};
    return {statusItem_.get(), {0, 0, statusItem_->length(), statusItem_->height()}};
}

Instant MenuBarDateController::now() const { return dependencies_.mainQueue.clock().wallNow(); }

const std::vector<WorldClock>& MenuBarDateController::currentWorldClocks() const {
    return dependencies_.preferences.worldClocks.value();
}

}  // namespace pelorix

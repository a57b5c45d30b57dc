#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/date/DatePopoverHooks.h"
#include "Pelorix/date/MenuBarDateText.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/ModulePopoverHosting.h"
#include "Pelorix/modules/ModuleVisibilityObserver.h"
#include "Pelorix/modules/StatusItemContextMenu.h"
#include "platform/MainQueue.h"
#include "platform/StatusBar.h"
#include "platform/Subscription.h"
#include "platform/SystemTimeNotifier.h"

namespace pelorix {

class AppPreferences;
class ProductTelemetry;

// The date's menu-bar view, supplied by the views layer: the calendar badge with the day number
// followed by the title.
class MenuBarDateDisplaying : public platform::StatusItemContent {
public:
    virtual void show(const MenuBarDateDisplay& display) = 0;
    // The width the item needs for what is shown now.
    virtual double preferredWidth() const = 0;
};

// The date module: its own status item (never in The Ambrel) showing a calendar badge with the
// day, the abbreviated weekday and month and the clocks flagged for the menu bar. The title is
// drawn again at the end of every minute while such a clock exists, at local midnight
// otherwise, and at once on the system's day, clock and time-zone changes. A left click toggles
// the calendar popover, a right or Control-click opens the shared context menu. Main thread only.
class MenuBarDateController final : public Module {
public:
    static constexpr const char* autosaveName = "Quarvel.MenuBarDate";
    static constexpr const char* statusItemTooltip = "Pelorix";
    static constexpr double popoverWidth = 320;

    struct Dependencies {
        platform::StatusBar& statusBar;
        platform::MainQueue& mainQueue;
        AppPreferences& preferences;
        ProductTelemetry& telemetry;
        std::shared_ptr<StatusItemContextMenuPresenting> contextMenu;
        std::function<std::unique_ptr<MenuBarDateDisplaying>()> makeView;
        std::shared_ptr<ModuleSettingsAvailability> settingsAvailability;
        // Shows the settings window with the command entry point.
        std::function<void()> openSettings;
        // The date settings page, built anew on every read; none: the module has no page.
        std::function<std::shared_ptr<ModuleViewContent>()> makeSettingsPage;
        // The popover's content and the host that shows it; without either no popover opens.
        DatePopoverFactory makePopover;
        ModulePopoverHostFactory makePopoverHost;
        // The day, clock and time-zone changes; none: only the timer refreshes.
        platform::SystemTimeNotifier* systemTime = nullptr;
        // The user's calendar and locale, read afresh at each use so they follow the system.
        std::function<CalendarSettings()> calendar = CalendarSettings::current;
        std::function<LocaleSettings()> locale = LocaleSettings::current;
    };

    explicit MenuBarDateController(Dependencies dependencies);
    ~MenuBarDateController() override;
    MenuBarDateController(const MenuBarDateController&) = delete;
    MenuBarDateController& operator=(const MenuBarDateController&) = delete;

    // Module.
    ModuleIdentity identity() const override { return ModuleIdentity::date; }
    std::shared_ptr<ModuleViewContent> settingsContent() override { return makeSettingsPage(); }
    std::shared_ptr<ModuleSettingsAvailability> settingsAvailability() override {
        return dependencies_.settingsAvailability;
    }
    void start() override;
    void stop() override;

    std::shared_ptr<ModuleViewContent> makeSettingsPage();

    // The Settings command: closes the popover and opens the settings window, unless an action
    // holds the popover open, in which case nothing happens.
    void closePopoverAndOpenSettings();

    // The operations a popover gets.
    void closePopover();
    void closePopoverUnlessSuppressed();
    void setPopoverDismissalSuppressed(bool suppressed);
    void activatePopover();

    // A click on the status item; answers whether it was handled.
    bool handleStatusItemClick(const platform::StatusItemClick& click);

    bool isPopoverDismissalSuppressed() const { return isPopoverDismissalSuppressed_; }
    bool hasPresentedPopover() const { return popoverHost_ && popoverHost_->hasPresentedPopover(); }
    platform::StatusItem* statusItem() const { return statusItem_.get(); }
    bool isMonitoringVisibleEvents() const { return isMonitoringVisibleEvents_; }
    // When the title is drawn next, on the wall clock; none while no timer is pending.
    std::optional<Instant> nextRefresh() const { return nextRefresh_; }

    // 575 points high without world clocks; 607 + 72 for each of the first two clocks.
    static platform::Size initialPopoverContentSize(std::size_t worldClockCount);
    // A click that right after a close would reopen the popover it just closed is ignored.
    static bool isWithinReopenDebounce(double secondsSincePopoverClosed);

private:
    void setStatusItemVisible(bool visible);
    void installStatusItem();
    void removeStatusItem();
    void startMonitoringVisibleEvents();
    void stopMonitoringVisibleEvents();
    void renderStatusItem(Instant now, const std::vector<WorldClock>& clocks);
    void scheduleRefreshTimer(Instant now, const std::vector<WorldClock>& clocks);
    void refreshStatusItem();
    void systemDateChanged();
    bool isContextClick(const platform::StatusItemClick& click) const;
    bool shouldTogglePopover(const platform::StatusItemClick& click);
    void showContextMenu();
    bool showPopover();
    void closePresentedPopover();
    void popoverDidClose();
    void popoverContentHeightDidChange(std::uint64_t presentation, double height);
    void positionPopover();
    DatePopoverHooks makePopoverHooks(std::uint64_t presentation);
    PopoverAnchor anchor() const;
    Instant now() const;
    const std::vector<WorldClock>& currentWorldClocks() const;

    Dependencies dependencies_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<ModuleVisibilityObserver> visibilityObserver_;
    std::unique_ptr<platform::StatusItem> statusItem_;
    MenuBarDateDisplaying* view_ = nullptr;
    std::unique_ptr<ModulePopoverHosting> popoverHost_;
    std::optional<platform::MainQueue::TimerId> refreshTimer_;
    std::optional<Instant> nextRefresh_;
    platform::Subscription worldClocksObservation_;
    platform::Subscription systemTimeObservation_;
    std::optional<std::vector<WorldClock>> lastWorldClocks_;
    bool isPopoverDismissalSuppressed_ = false;
    bool isMonitoringVisibleEvents_ = false;
    // On the continuous clock; none until a popover closed.
    std::optional<platform::ContinuousInstant> popoverClosedTime_;
    // Counts presentations, so that a closed popover's late height report changes nothing.
    std::uint64_t presentation_ = 0;
};

}  // namespace pelorix

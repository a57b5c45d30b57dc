#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Pelorix/app/StatusItemContextMenu.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/ModuleVisibilityObserver.h"
#include "platform/MainQueue.h"
#include "platform/StatusBar.h"

namespace pelorix {

// A day of the local calendar.
struct CalendarDay {
    int year = 0;
    int month = 0;  // 1…12
    int day = 0;    // 1…31
    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

// The date's menu-bar view, supplied by the views layer: it draws the day it is given.
class MenuBarDateDisplaying : public platform::StatusItemContent {
public:
    virtual void showDay(const CalendarDay& day) = 0;
    // The width the item needs for the day shown now.
    virtual double preferredWidth() const = 0;
};

// The date module's menu-bar controller: its own status item, never in The Ambrel, showing
// today's date and offering the shared context menu. Main thread only.
class MenuBarDateController final : public Module {
public:
    static constexpr const char* autosaveName = "Quarvel.MenuBarDate";
    static constexpr const char* statusItemTooltip = "Pelorix";

    struct Dependencies {
        platform::StatusBar& statusBar;
        platform::MainQueue& mainQueue;
        ModulePlacementsSubscribe placements;
        std::shared_ptr<StatusItemContextMenuPresenting> contextMenu;
        std::function<std::unique_ptr<MenuBarDateDisplaying>()> makeView;
        std::shared_ptr<ModuleSettingsAvailability> settingsAvailability;
        // Shows the settings window with the command entry point.
        std::function<void()> openSettings;
    };

    explicit MenuBarDateController(Dependencies dependencies);
    ~MenuBarDateController() override;
    MenuBarDateController(const MenuBarDateController&) = delete;
    MenuBarDateController& operator=(const MenuBarDateController&) = delete;

    ModuleIdentity identity() const override { return ModuleIdentity::date; }
    std::shared_ptr<ModuleViewContent> settingsContent() override { return nullptr; }
    std::shared_ptr<ModuleSettingsAvailability> settingsAvailability() override {
        return dependencies_.settingsAvailability;
    }
    void start() override;
    void stop() override;

    // Read by the Settings command. The calendar popover comes with the full date module;
    // until then no popover is ever shown and dismissal is never suppressed.
    bool isPopoverDismissalSuppressed() const { return false; }
    bool hasPresentedPopover() const { return false; }
    void closePresentedPopover() {}
    void runOpenSettings() const;

    platform::StatusItem* statusItem() const { return statusItem_.get(); }
    // Today's date on the wall clock, in the local time zone.
    static CalendarDay today(const platform::Clock& clock);

private:
    void setVisible(bool visible);
    void installStatusItem();
    void removeStatusItem();
    void refresh();
    void scheduleRefreshAtMidnight();
    void handleClick(const platform::StatusItemClick& click);

    Dependencies dependencies_;
    std::unique_ptr<ModuleVisibilityObserver> visibilityObserver_;
    std::unique_ptr<platform::StatusItem> statusItem_;
    MenuBarDateDisplaying* view_ = nullptr;
    std::optional<platform::MainQueue::TimerId> refreshTimer_;
};

}  // namespace pelorix

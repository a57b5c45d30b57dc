#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"
#include "Pelorix/date/ConnectedCalendarsModel.h"
#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "Pelorix/world-clocks/WorldClock.h"
#include "Pelorix/world-clocks/WorldClockDropTarget.h"
#include "platform/Geometry.h"
#include "platform/UndoManager.h"

namespace pelorix {

// One account's calendars on the date settings page.
struct CalendarAccountGroup {
    std::string title;  // the account's title, or "Calendars" for calendars without one
    std::vector<ConnectedCalendar> calendars;

    friend bool operator==(const CalendarAccountGroup&, const CalendarAccountGroup&) = default;
};

// The calendars grouped by account title (an empty title groups under "Calendars"), calendars
// and groups sorted by title with the locale's case-insensitive comparison; equal titles keep
// the provider's order.
std::vector<CalendarAccountGroup> calendarAccountGroups(const std::vector<ConnectedCalendar>& calendars,
                                                        const std::string& localeIdentifier = {});

// Everything the date module's settings page does, without the widgets: the world-clock list
// with its undoable moves and removals, the tomorrow-preview choices, the calendar visibility
// and the page's own state. Every setting goes through the actions, which store it and record
// usage. Main thread only.
class DateModuleSettingsPage {
public:
    static constexpr const char* addWorldClockTitle = "Add World Clock\u2026";
    static constexpr const char* noCatalogTooltip = "No cities are currently available from the system.";
    static constexpr const char* everyCityAddedTooltip = "All available cities have been added.";
    static constexpr const char* addAnotherTooltip = "Add another city";
    static constexpr const char* moveUpAction = "Move Up";
    static constexpr const char* moveDownAction = "Move Down";
    static constexpr const char* resetDisplayNameAction = "Reset Display Name";

    struct Sources {
        AppPreferences& preferences;
        EventProvider& eventProvider;
        ProductTelemetry& telemetry;
        platform::MainQueue& mainQueue;
        std::vector<WorldClockCity> worldClockCities;
        std::function<void(SystemSettingsDestination)> openSystemSettings;
    };

    explicit DateModuleSettingsPage(Sources sources);
    DateModuleSettingsPage(const DateModuleSettingsPage&) = delete;
    DateModuleSettingsPage& operator=(const DateModuleSettingsPage&) = delete;

    AppPreferences& preferences() { return preferences_; }
    FeatureSettingActions& featureSettingActions() { return featureSettingActions_; }
    ModuleLayoutActions& moduleLayoutActions() { return moduleLayoutActions_; }
    ConnectedCalendarsModel& connectedCalendarsModel() { return connectedCalendarsModel_; }
    const std::shared_ptr<platform::UndoManager>& undoManager() const { return undoManager_; }
    const std::vector<WorldClockCity>& worldClockCities() const { return worldClockCities_; }

    // Shown and hidden with the page: the calendar list follows the store only while it is seen.
    void pageDidAppear() { connectedCalendarsModel_.startObserving(); }
    void pageDidDisappear() { connectedCalendarsModel_.stopObserving(); }

    bool isDateModuleHidden() const;

    // World clocks.
    std::vector<WorldClockCity> availableWorldClockCities() const;
    bool canAddWorldClock() const { return !availableWorldClockCities().empty(); }
    std::string addWorldClockTooltip() const;
    // The picker's choice: adds the city and closes the picker.
    void addWorldClock(const WorldClockCity& city);
    bool canMoveWorldClock(const platform::Uuid& id, bool later) const;
    void moveWorldClock(const platform::Uuid& id, bool later);
    void removeWorldClock(const platform::Uuid& id);
    // What assistive tools may do with a clock's row, in order, leaving out what does not apply:
    // "Move Up", "Move Down", "Reset Display Name", "Remove <display label> World Clock".
    std::vector<std::string> worldClockAccessibilityActions(const platform::Uuid& id) const;
    // Does one of those; false for a name that is not among them now.
    bool performWorldClockAccessibilityAction(const platform::Uuid& id, const std::string& name);
    // The row's second line: the city and the zone when the clock has a name of its own.
    static std::string worldClockSubtitle(const WorldClock& clock, const std::string& timeZoneText);
    // Whether the clock has a display name of its own to reset.
    static bool hasCustomLabel(const WorldClock& clock);

    // Expansion: at most one row.
    std::optional<platform::Uuid> expandedWorldClockID;
    void setExpanded(const platform::Uuid& id, bool expanded);

    // Drag reordering. Rows report their rectangles in one coordinate space with the pointer.
    std::map<platform::Uuid, platform::Rect> worldClockSummaryFrames;
    std::optional<WorldClockDropTarget> worldClockDropTarget;
    std::optional<platform::Uuid> draggedWorldClockID;
    void dragChanged(const platform::Uuid& id, platform::Point location);
    void dragEnded(const platform::Uuid& id);

    bool isPresentingWorldClockPicker = false;

    void openCalendarPrivacySettings() const;

private:
    AppPreferences& preferences_;
    ProductTelemetry& telemetry_;
    FeatureSettingActions featureSettingActions_;
    ModuleLayoutActions moduleLayoutActions_;
    ConnectedCalendarsModel connectedCalendarsModel_;
    std::vector<WorldClockCity> worldClockCities_;
    std::function<void(SystemSettingsDestination)> openSystemSettings_;
    std::shared_ptr<platform::UndoManager> undoManager_ = std::make_shared<platform::UndoManager>();
};

}  // namespace pelorix

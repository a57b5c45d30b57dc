#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"
#include "Pelorix/vocabulary/UsageSignalWords.h"

namespace pelorix {

// Opening a module's popover: from its own status item (any module, the date included) or from
// its segment of The Ambrel (monitors only).
class ModulePopoverUsage {
public:
    enum class Kind { standalone, inAmbrel };

    static ModulePopoverUsage standalone(ModuleIdentity module) { return {Kind::standalone, module}; }
    static ModulePopoverUsage inAmbrel(MonitorModuleIdentity module) {
        return {Kind::inAmbrel, moduleIdentity(module)};
    }
    // No value for the date module in The Ambrel, where it can never be.
    static std::optional<ModulePopoverUsage> make(ModuleIdentity module, bool isInAmbrel);

    Kind kind() const { return kind_; }
    ModuleIdentity module() const { return module_; }

    friend bool operator==(const ModulePopoverUsage&, const ModulePopoverUsage&) = default;

private:
    ModulePopoverUsage(Kind kind, ModuleIdentity module) : kind_(kind), module_(module) {}
    Kind kind_;
    ModuleIdentity module_;
};

enum class DateModulePlacementTransition { hiddenToStandalone, standaloneToHidden };

enum class MonitorModulePlacementTransition {
    hiddenToStandalone,
    hiddenToInAmbrel,
    standaloneToHidden,
    standaloneToInAmbrel,
    inAmbrelToHidden,
    inAmbrelToStandalone,
};

class ModulePlacementUsage {
public:
    static ModulePlacementUsage date(DateModulePlacementTransition transition) {
        return ModulePlacementUsage{Date{transition}};
    }
    static ModulePlacementUsage monitor(MonitorModuleIdentity module, MonitorModulePlacementTransition transition) {
        return ModulePlacementUsage{Monitor{module, transition}};
    }
    // No value when the change is not reportable: no change at all, or a date change that
    // involves The Ambrel.
    static std::optional<ModulePlacementUsage> make(ModuleIdentity module, ModulePlacement from, ModulePlacement to);

    ModuleIdentity module() const;
    UsageSignalModulePlacement fromPlacement() const;
    UsageSignalModulePlacement toPlacement() const;

    friend bool operator==(const ModulePlacementUsage&, const ModulePlacementUsage&) = default;

private:
    struct Date {
        DateModulePlacementTransition transition;
        friend bool operator==(const Date&, const Date&) = default;
    };
    struct Monitor {
        MonitorModuleIdentity module;
        MonitorModulePlacementTransition transition;
        friend bool operator==(const Monitor&, const Monitor&) = default;
    };
    explicit ModulePlacementUsage(std::variant<Date, Monitor> value) : value_(value) {}
    std::variant<Date, Monitor> value_;
};

// One module's new menu-bar choice. The date, sensors and battery modules have none.
class MenuBarPresentationUsage {
public:
    enum class Module { network, cpu, gpu, memory, disk };

    // The choice travels as its shared presentation word; a choice that is not one of the
    // module's own (a bar for the network module, text for the disk) gives no value.
    static std::optional<MenuBarPresentationUsage> make(Module module, UsageSignalMenuBarPresentation presentation);

    Module module() const { return module_; }
    UsageSignalMenuBarPresentation presentation() const { return presentation_; }

    friend bool operator==(const MenuBarPresentationUsage&, const MenuBarPresentationUsage&) = default;

private:
    MenuBarPresentationUsage(Module module, UsageSignalMenuBarPresentation presentation)
        : module_(module), presentation_(presentation) {}
    Module module_;
    UsageSignalMenuBarPresentation presentation_;
};

class CalendarNavigationUsage {
public:
    static CalendarNavigationUsage selectDay(CalendarDayRelation relation) {
        return {UsageSignalCalendarNavigationAction::selectDay, relation};
    }
    static CalendarNavigationUsage previousMonth() { return {UsageSignalCalendarNavigationAction::previousMonth, {}}; }
    static CalendarNavigationUsage nextMonth() { return {UsageSignalCalendarNavigationAction::nextMonth, {}}; }
    static CalendarNavigationUsage today() { return {UsageSignalCalendarNavigationAction::today, {}}; }

    UsageSignalCalendarNavigationAction action() const { return action_; }
    // Only for selectDay.
    std::optional<CalendarDayRelation> dayRelation() const { return dayRelation_; }

    friend bool operator==(const CalendarNavigationUsage&, const CalendarNavigationUsage&) = default;

private:
    CalendarNavigationUsage(UsageSignalCalendarNavigationAction action, std::optional<CalendarDayRelation> relation)
        : action_(action), dayRelation_(relation) {}
    UsageSignalCalendarNavigationAction action_;
    std::optional<CalendarDayRelation> dayRelation_;
};

class CalendarActionUsage {
public:
    static CalendarActionUsage revealInCalendar(RevealInCalendarUsageOutcome outcome) {
        return {UsageSignalCalendarAction::revealInCalendar, outcome};
    }
    static CalendarActionUsage joinMeeting(JoinMeetingUsageOutcome outcome) {
        return {UsageSignalCalendarAction::joinMeeting, outcome};
    }
    static CalendarActionUsage openCalendar() { return {UsageSignalCalendarAction::openCalendar, std::monostate{}}; }

    UsageSignalCalendarAction action() const { return action_; }
    // The outcome's word; none for openCalendar.
    std::optional<std::string_view> outcomeWord() const;

    friend bool operator==(const CalendarActionUsage&, const CalendarActionUsage&) = default;

private:
    using Outcome = std::variant<std::monostate, RevealInCalendarUsageOutcome, JoinMeetingUsageOutcome>;
    CalendarActionUsage(UsageSignalCalendarAction action, Outcome outcome) : action_(action), outcome_(outcome) {}
    UsageSignalCalendarAction action_;
    Outcome outcome_;
};

// A feature setting that changed, with its new selection. Each feature has its own selection
// type, so only the factories below can build one.
class FeatureSettingUsage {
public:
    static FeatureSettingUsage tomorrowPreview(FeatureEnabledUsageSelection s) { return {UsageSignalFeature::tomorrowPreview, s}; }
    static FeatureSettingUsage tomorrowEventDisplay(TomorrowEventDisplayUsageSelection s) { return {UsageSignalFeature::tomorrowEventDisplay, s}; }
    static FeatureSettingUsage calendarVisibility(FeatureVisibilityUsageSelection s) { return {UsageSignalFeature::calendarVisibility, s}; }
    static FeatureSettingUsage worldClock(WorldClockUsageSelection s) { return {UsageSignalFeature::worldClock, s}; }
    static FeatureSettingUsage worldClockInMenuBar(FeatureVisibilityUsageSelection s) { return {UsageSignalFeature::worldClockInMenuBar, s}; }
    static FeatureSettingUsage networkHistoryWindow(NetworkHistoryWindowUsageSelection s) { return {UsageSignalFeature::networkHistoryWindow, s}; }
    static FeatureSettingUsage wifiDetails(FeatureEnabledUsageSelection s) { return {UsageSignalFeature::wifiDetails, s}; }
    static FeatureSettingUsage publicNetworkStatus(FeatureEnabledUsageSelection s) { return {UsageSignalFeature::publicNetworkStatus, s}; }
    static FeatureSettingUsage fanControl(FeatureEnabledUsageSelection s) { return {UsageSignalFeature::fanControl, s}; }
    static FeatureSettingUsage launchAtLogin(FeatureEnabledUsageSelection s) { return {UsageSignalFeature::launchAtLogin, s}; }
    static FeatureSettingUsage betaUpdates(FeatureEnabledUsageSelection s) { return {UsageSignalFeature::betaUpdates, s}; }
    static FeatureSettingUsage menuBarSensor(MenuBarSensorUsageSelection s) { return {UsageSignalFeature::menuBarSensor, s}; }

    UsageSignalFeature feature() const { return feature_; }
    std::string_view selectionWord() const;

    friend bool operator==(const FeatureSettingUsage&, const FeatureSettingUsage&) = default;

private:
    using Selection = std::variant<FeatureEnabledUsageSelection, FeatureVisibilityUsageSelection,
                                   TomorrowEventDisplayUsageSelection, WorldClockUsageSelection,
                                   NetworkHistoryWindowUsageSelection, MenuBarSensorUsageSelection>;
    FeatureSettingUsage(UsageSignalFeature feature, Selection selection) : feature_(feature), selection_(selection) {}
    UsageSignalFeature feature_;
    Selection selection_;
};

struct SettingsPageViewedUsage {
    SettingsPageUsage page;
    SettingsPageEntryPoint entryPoint;
    friend bool operator==(const SettingsPageViewedUsage&, const SettingsPageViewedUsage&) = default;
};

// One usage property of a track event: its key and its wire word.
struct UsageSignalProperty {
    UsageSignalPropertyKey key;
    std::string_view value;
    friend bool operator==(const UsageSignalProperty&, const UsageSignalProperty&) = default;
};

// The closed catalog of product interactions that usage analytics can report.
class ProductUsageSignal {
public:
    // The alternatives in case order: the index of a signal's payload is its case number.
    using Payload = std::variant<ModulePopoverUsage, ModulePlacementUsage, AmbrelLayoutUsageAction,
                                 MenuBarPresentationUsage, CalendarNavigationUsage, CalendarActionUsage,
                                 CalendarAccessRequestUsageOutcome, SettingsPageViewedUsage, FeatureSettingUsage>;

    static ProductUsageSignal modulePopoverOpened(ModulePopoverUsage usage) { return ProductUsageSignal{usage}; }
    static ProductUsageSignal modulePlacementChanged(ModulePlacementUsage usage) { return ProductUsageSignal{usage}; }
    static ProductUsageSignal ambrelLayoutActionUsed(AmbrelLayoutUsageAction action) { return ProductUsageSignal{action}; }
    static ProductUsageSignal menuBarPresentationChanged(MenuBarPresentationUsage usage) { return ProductUsageSignal{usage}; }
    static ProductUsageSignal calendarNavigationUsed(CalendarNavigationUsage usage) { return ProductUsageSignal{usage}; }
    static ProductUsageSignal calendarActionFinished(CalendarActionUsage usage) { return ProductUsageSignal{usage}; }
    static ProductUsageSignal calendarAccessRequestFinished(CalendarAccessRequestUsageOutcome outcome) {
        return ProductUsageSignal{outcome};
    }
    static ProductUsageSignal settingsPageViewed(SettingsPageUsage page, SettingsPageEntryPoint entryPoint) {
        return ProductUsageSignal{SettingsPageViewedUsage{page, entryPoint}};
    }
    static ProductUsageSignal featureSettingChanged(FeatureSettingUsage usage) { return ProductUsageSignal{usage}; }

    const Payload& payload() const { return payload_; }
    // The analytics event name: case number plus two (the first two names are the daily events).
    UsageSignalName eventName() const;
    // The signal's usage properties, in the order they are written into the track event: at most
    // three, each value a fixed word.
    std::vector<UsageSignalProperty> properties() const;

    friend bool operator==(const ProductUsageSignal&, const ProductUsageSignal&) = default;

private:
    explicit ProductUsageSignal(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace pelorix

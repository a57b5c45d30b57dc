#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

#include "Pelorix/vocabulary/ModuleIdentity.h"

// The closed vocabulary of usage analytics: every enumeration whose cases travel as fixed words.
// A signal never carries free text, so these words are everything an event can say.
namespace pelorix {

// Each worded enumeration lists its words in declaration order; the case's ordinal indexes them.
template <class E>
struct UsageSignalWordTable {};

template <class E>
concept UsageSignalWorded = requires { UsageSignalWordTable<E>::words; };

template <UsageSignalWorded E>
constexpr std::string_view rawValue(E value) {
    return UsageSignalWordTable<E>::words[static_cast<std::size_t>(value)];
}

// Every case in declaration order.
template <UsageSignalWorded E>
constexpr auto allCases() {
    constexpr auto count = UsageSignalWordTable<E>::words.size();
    std::array<E, count> cases{};
    for (std::size_t index = 0; index < count; ++index) cases[index] = static_cast<E>(index);
    return cases;
}

// Exact, case-sensitive: any other text is no value.
template <UsageSignalWorded E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    const auto& words = UsageSignalWordTable<E>::words;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index] == raw) return static_cast<E>(index);
    }
    return std::nullopt;
}

#define PELORIX_USAGE_WORDS(Type, ...)                                        \
    template <>                                                                \
    struct UsageSignalWordTable<Type> {                                        \
        static constexpr auto words = std::to_array<std::string_view>({__VA_ARGS__}); \
    }

// The eleven analytics event names; the first two are the telemetry's own daily events.
enum class UsageSignalName {
    appDailyActive,
    engagedDailyActive,
    modulePopoverOpened,
    modulePlacementChanged,
    ambrelLayoutActionUsed,
    menuBarPresentationChanged,
    calendarNavigationUsed,
    calendarActionFinished,
    calendarAccessRequestFinished,
    settingsPageViewed,
    featureSettingChanged,
};
PELORIX_USAGE_WORDS(UsageSignalName, "app_daily_active", "engaged_daily_active", "module_popover_opened",
                    "module_placement_changed", "ambrel_layout_action_used", "menu_bar_presentation_changed",
                    "calendar_navigation_used", "calendar_action_finished", "calendar_access_request_finished",
                    "settings_page_viewed", "feature_setting_changed");

// The module identities without the date module, in the same order and with the same words.
enum class MonitorModuleIdentity { network, cpu, gpu, memory, disk, sensors, battery };
PELORIX_USAGE_WORDS(MonitorModuleIdentity, "network", "cpu", "gpu", "memory", "disk", "sensors", "battery");

constexpr std::optional<MonitorModuleIdentity> monitorModuleIdentity(ModuleIdentity identity) {
    return fromRawValue<MonitorModuleIdentity>(rawValue(identity));
}

constexpr ModuleIdentity moduleIdentity(MonitorModuleIdentity monitor) {
    return *moduleIdentityFromRaw(rawValue(monitor));
}

enum class AmbrelLayoutUsageAction { mergeAll, separateAll };
PELORIX_USAGE_WORDS(AmbrelLayoutUsageAction, "merge_all", "separate_all");

enum class CalendarDayRelation { past, today, future };
PELORIX_USAGE_WORDS(CalendarDayRelation, "past", "today", "future");

enum class RevealInCalendarUsageOutcome { success, dayFallback, permissionDenied, failure };
PELORIX_USAGE_WORDS(RevealInCalendarUsageOutcome, "success", "day_fallback", "permission_denied", "failure");

enum class JoinMeetingUsageOutcome { success, failure };
PELORIX_USAGE_WORDS(JoinMeetingUsageOutcome, "success", "failure");

enum class CalendarAccessRequestUsageOutcome { granted, denied, restricted, failure };
PELORIX_USAGE_WORDS(CalendarAccessRequestUsageOutcome, "granted", "denied", "restricted", "failure");

enum class SettingsPageUsage { general, date, network, cpu, gpu, memory, disk, sensors, battery, about };
PELORIX_USAGE_WORDS(SettingsPageUsage, "general", "date", "network", "cpu", "gpu", "memory", "disk", "sensors",
                    "battery", "about");

// How a settings page was reached: the settings command, or a pick in the sidebar.
enum class SettingsPageEntryPoint { command, sidebar };
PELORIX_USAGE_WORDS(SettingsPageEntryPoint, "command", "sidebar");

enum class FeatureEnabledUsageSelection { enabled, disabled };
PELORIX_USAGE_WORDS(FeatureEnabledUsageSelection, "enabled", "disabled");

enum class FeatureVisibilityUsageSelection { shown, hidden };
PELORIX_USAGE_WORDS(FeatureVisibilityUsageSelection, "shown", "hidden");

enum class TomorrowEventDisplayUsageSelection { firstTwo, all };
PELORIX_USAGE_WORDS(TomorrowEventDisplayUsageSelection, "first_two", "all");

enum class WorldClockUsageSelection { added, removed };
PELORIX_USAGE_WORDS(WorldClockUsageSelection, "added", "removed");

enum class NetworkHistoryWindowUsageSelection { oneMinute, fiveMinutes, fifteenMinutes };
PELORIX_USAGE_WORDS(NetworkHistoryWindowUsageSelection, "one_minute", "five_minutes", "fifteen_minutes");

enum class MenuBarSensorUsageSelection { defaultSensor, custom };  // "default" is a C++ keyword
PELORIX_USAGE_WORDS(MenuBarSensorUsageSelection, "default", "custom");

// Property values that are not a payload's own words.
enum class UsageSignalModulePlacement { standalone, inAmbrel, hidden };
PELORIX_USAGE_WORDS(UsageSignalModulePlacement, "standalone", "in_ambrel", "hidden");

enum class UsageSignalMenuBarPresentation { text, graph, textAndGraph, bar, barAndGraph, space, activity };
PELORIX_USAGE_WORDS(UsageSignalMenuBarPresentation, "text", "graph", "text_and_graph", "bar", "bar_and_graph",
                    "space", "activity");

enum class UsageSignalCalendarNavigationAction { previousMonth, nextMonth, today, selectDay };
PELORIX_USAGE_WORDS(UsageSignalCalendarNavigationAction, "previous_month", "next_month", "today", "select_day");

enum class UsageSignalCalendarAction { openCalendar, revealInCalendar, joinMeeting };
PELORIX_USAGE_WORDS(UsageSignalCalendarAction, "open_calendar", "reveal_in_calendar", "join_meeting");

// The twelve feature settings, in the order of the feature-setting payload's cases.
enum class UsageSignalFeature {
    tomorrowPreview,
    tomorrowEventDisplay,
    calendarVisibility,
    worldClock,
    worldClockInMenuBar,
    networkHistoryWindow,
    wifiDetails,
    publicNetworkStatus,
    fanControl,
    launchAtLogin,
    betaUpdates,
    menuBarSensor,
};
PELORIX_USAGE_WORDS(UsageSignalFeature, "tomorrow_preview", "tomorrow_event_display", "calendar_visibility",
                    "world_clock", "world_clock_in_menu_bar", "network_history_window", "wifi_details",
                    "public_network_status", "fan_control", "launch_at_login", "beta_updates", "menu_bar_sensor");

// The keys a track event's usage-signal properties may use, with their JSON keys as words.
enum class UsageSignalPropertyKey {
    entryPoint,
    module,
    placement,
    fromPlacement,
    toPlacement,
    action,
    menuBarPresentation,
    dayRelation,
    outcome,
    page,
    feature,
    selection,
};
PELORIX_USAGE_WORDS(UsageSignalPropertyKey, "entry_point", "module", "placement", "from", "to", "action",
                    "presentation", "day_relation", "outcome", "page", "feature", "selection");

#undef PELORIX_USAGE_WORDS

}  // namespace pelorix

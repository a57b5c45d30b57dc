/*
 * Fixes the words and shapes of the usage signals: the text of each enumeration value, the event
 * name of a signal, and the keys and values it carries. Factories that can refuse a combination
 * return an empty optional, and the tests check both what they accept and what they refuse.
 * Signals are then built from the accepted payloads and compared as ordered lists of text pairs.
 * The last test covers the telemetry object used when none is available, which takes the calls but
 * keeps reading false.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"

namespace pelorix {
namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

// Turns a signal's properties into owned text pairs in the order the signal gives them. The result
// is a vector and not a map, so a wrong order or a repeated key makes a comparison fail.
Properties propertiesOf(const ProductUsageSignal& signal) {
    Properties properties;
    for (const auto& property : signal.properties()) {
        properties.emplace_back(std::string(rawValue(property.key)), std::string(property.value));
    }
    return properties;
}

// Collects the text of each value that allCases yields for the enumeration, keeping that order. E
// needs both allCases and rawValue.
template <class E>
std::vector<std::string> wordsOf() {
    std::vector<std::string> words;
    for (auto value : allCases<E>()) words.emplace_back(rawValue(value));
    return words;
}

// Whole lists are compared, so adding, removing, renaming or moving a value fails here until the
// expected words are changed too. That makes a change to the transmitted vocabulary a deliberate
// step.
TEST(UsageSignalWords, EveryEnumerationListsItsWireWordsInDeclarationOrder) {
    using Words = std::vector<std::string>;
    // The first two names belong to the daily activity and engagement events; the signals built by
    // ProductUsageSignal start at "module_popover_opened".
    EXPECT_EQ(wordsOf<UsageSignalName>(),
              (Words{"app_daily_active", "engaged_daily_active", "module_popover_opened", "module_placement_changed",
                     "ambrel_layout_action_used", "menu_bar_presentation_changed", "calendar_navigation_used",
                     "calendar_action_finished", "calendar_access_request_finished", "settings_page_viewed",
                     "feature_setting_changed"}));
    // There is no "date" here, although ModuleIdentity has that module; the tests for popovers and
    // placements below depend on this difference.
    EXPECT_EQ(wordsOf<MonitorModuleIdentity>(),
              (Words{"network", "cpu", "gpu", "memory", "disk", "sensors", "battery"}));
    EXPECT_EQ(wordsOf<AmbrelLayoutUsageAction>(), (Words{"merge_all", "separate_all"}));
    EXPECT_EQ(wordsOf<CalendarDayRelation>(), (Words{"past", "today", "future"}));
    // Revealing an event has two results that joining a meeting lacks: falling back to the day and
    // missing permission.
    EXPECT_EQ(wordsOf<RevealInCalendarUsageOutcome>(),
              (Words{"success", "day_fallback", "permission_denied", "failure"}));
    EXPECT_EQ(wordsOf<JoinMeetingUsageOutcome>(), (Words{"success", "failure"}));
    EXPECT_EQ(wordsOf<CalendarAccessRequestUsageOutcome>(), (Words{"granted", "denied", "restricted", "failure"}));
    EXPECT_EQ(wordsOf<SettingsPageUsage>(), (Words{"general", "date", "network", "cpu", "gpu", "memory", "disk",
                                                   "sensors", "battery", "about"}));
    EXPECT_EQ(wordsOf<SettingsPageEntryPoint>(), (Words{"command", "sidebar"}));
    EXPECT_EQ(wordsOf<FeatureEnabledUsageSelection>(), (Words{"enabled", "disabled"}));
    EXPECT_EQ(wordsOf<FeatureVisibilityUsageSelection>(), (Words{"shown", "hidden"}));
    EXPECT_EQ(wordsOf<TomorrowEventDisplayUsageSelection>(), (Words{"first_two", "all"}));
    EXPECT_EQ(wordsOf<WorldClockUsageSelection>(), (Words{"added", "removed"}));
    EXPECT_EQ(wordsOf<NetworkHistoryWindowUsageSelection>(), (Words{"one_minute", "five_minutes", "fifteen_minutes"}));
    EXPECT_EQ(wordsOf<MenuBarSensorUsageSelection>(), (Words{"default", "custom"}));
    // These words appear as the "placement", "from" and "to" values in the property table below.
    EXPECT_EQ(wordsOf<UsageSignalModulePlacement>(), (Words{"standalone", "in_ambrel", "hidden"}));
    EXPECT_EQ(wordsOf<UsageSignalMenuBarPresentation>(),
              (Words{"text", "graph", "text_and_graph", "bar", "bar_and_graph", "space", "activity"}));
    EXPECT_EQ(wordsOf<UsageSignalCalendarNavigationAction>(),
              (Words{"previous_month", "next_month", "today", "select_day"}));
    EXPECT_EQ(wordsOf<UsageSignalCalendarAction>(), (Words{"open_calendar", "reveal_in_calendar", "join_meeting"}));
    EXPECT_EQ(wordsOf<UsageSignalFeature>(),
              (Words{"tomorrow_preview", "tomorrow_event_display", "calendar_visibility", "world_clock",
                     "world_clock_in_menu_bar", "network_history_window", "wifi_details", "public_network_status",
                     "fan_control", "launch_at_login", "beta_updates", "menu_bar_sensor"}));
    EXPECT_EQ(wordsOf<EngagementEntryPoint>(),
              (Words{"date", "standalone_module", "ambrel_segment", "settings_command", "context_menu"}));
    // The order of the keys in this list does not set their order in a signal: "entry_point" comes
    // first here but after "page" in a settings page signal.
    EXPECT_EQ(wordsOf<UsageSignalPropertyKey>(),
              (Words{"entry_point", "module", "placement", "from", "to", "action", "presentation", "day_relation",
                     "outcome", "page", "feature", "selection"}));
}

// Parsing compares the whole word and its letter case. Anything else gives an empty optional, not
// a nearest match or a default value.
TEST(UsageSignalWords, OnlyExactWordsMakeAValue) {
    EXPECT_EQ(fromRawValue<SettingsPageUsage>("about"), SettingsPageUsage::about);
    EXPECT_EQ(fromRawValue<SettingsPageUsage>("settings"), std::nullopt);
    EXPECT_EQ(fromRawValue<SettingsPageUsage>("About"), std::nullopt);
    // The word and the enumerator differ here, because `default` is a reserved word in C++.
    EXPECT_EQ(fromRawValue<MenuBarSensorUsageSelection>("default"), MenuBarSensorUsageSelection::defaultSensor);
    // This is spelled like an enumerator; the accepted word is "first_two".
    EXPECT_EQ(fromRawValue<TomorrowEventDisplayUsageSelection>("firstTwo"), std::nullopt);
    EXPECT_EQ(engagementEntryPointFromRaw("ambrel_segment"), EngagementEntryPoint::ambrelSegment);
    // The beginning of a word is not enough: "ambrel_segment" is accepted, but "ambrel" is not.
    EXPECT_EQ(engagementEntryPointFromRaw("ambrel"), std::nullopt);
}

// The samples are the third, ninth and last of the event names listed above, so a shift between
// the signals and their names would show at the start, in the middle or at the end.
TEST(ProductUsageSignal, EventNameFollowsTheCaseNumber) {
    EXPECT_EQ(rawValue(ProductUsageSignal::modulePopoverOpened(ModulePopoverUsage::standalone(ModuleIdentity::cpu))
                           .eventName()),
              "module_popover_opened");
    EXPECT_EQ(rawValue(ProductUsageSignal::calendarAccessRequestFinished(CalendarAccessRequestUsageOutcome::denied)
                           .eventName()),
              "calendar_access_request_finished");
    EXPECT_EQ(rawValue(ProductUsageSignal::featureSettingChanged(
                           FeatureSettingUsage::fanControl(FeatureEnabledUsageSelection::enabled))
                           .eventName()),
              "feature_setting_changed");
}

TEST(ProductUsageSignal, PropertiesCarryOnlyTheSignalsOwnKeysInOrder) {
    auto cpuBarAndGraph = MenuBarPresentationUsage::make(MenuBarPresentationUsage::Module::cpu,
                                                         UsageSignalMenuBarPresentation::barAndGraph);
    auto diskActivity = MenuBarPresentationUsage::make(MenuBarPresentationUsage::Module::disk,
                                                       UsageSignalMenuBarPresentation::activity);
    // The factories return optionals that the table below dereferences, so the test has to stop
    // here if one refused its input.
    ASSERT_TRUE(cpuBarAndGraph && diskActivity);
    auto sensorsOut = ModulePlacementUsage::make(ModuleIdentity::sensors, ModulePlacement::inAmbrel,
                                                 ModulePlacement::hidden);
    ASSERT_TRUE(sensorsOut);

    struct Case {
        ProductUsageSignal signal;
        Properties expected;
    };
    // Each expected list is complete, so an extra property fails as surely as a missing one. Some
    // keys depend on the payload: selecting a day adds "day_relation" to the action while moving
    // to the next month does not, and revealing an event adds an "outcome" that opening the
    // calendar lacks. Values use the transmitted words, so dayFallback appears as "day_fallback"
    // and defaultSensor as "default".
    const std::vector<Case> cases{
        {ProductUsageSignal::modulePopoverOpened(*ModulePopoverUsage::make(ModuleIdentity::battery, true)),
         {{"module", "battery"}, {"placement", "in_ambrel"}}},
        {ProductUsageSignal::modulePopoverOpened(*ModulePopoverUsage::make(ModuleIdentity::date, false)),
         {{"module", "date"}, {"placement", "standalone"}}},
        {ProductUsageSignal::modulePlacementChanged(*sensorsOut),
         {{"module", "sensors"}, {"from", "in_ambrel"}, {"to", "hidden"}}},
        {ProductUsageSignal::modulePlacementChanged(
             *ModulePlacementUsage::make(ModuleIdentity::date, ModulePlacement::hidden, ModulePlacement::standalone)),
         {{"module", "date"}, {"from", "hidden"}, {"to", "standalone"}}},
        {ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::separateAll),
         {{"action", "separate_all"}}},
        {ProductUsageSignal::menuBarPresentationChanged(*cpuBarAndGraph),
         {{"module", "cpu"}, {"presentation", "bar_and_graph"}}},
        {ProductUsageSignal::menuBarPresentationChanged(*diskActivity),
         {{"module", "disk"}, {"presentation", "activity"}}},
        {ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::selectDay(CalendarDayRelation::past)),
         {{"action", "select_day"}, {"day_relation", "past"}}},
        {ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::nextMonth()), {{"action", "next_month"}}},
        {ProductUsageSignal::calendarActionFinished(CalendarActionUsage::openCalendar()), {{"action", "open_calendar"}}},
        {ProductUsageSignal::calendarActionFinished(
             CalendarActionUsage::revealInCalendar(RevealInCalendarUsageOutcome::dayFallback)),
         {{"action", "reveal_in_calendar"}, {"outcome", "day_fallback"}}},
        {ProductUsageSignal::calendarAccessRequestFinished(CalendarAccessRequestUsageOutcome::restricted),
         {{"outcome", "restricted"}}},
        {ProductUsageSignal::settingsPageViewed(SettingsPageUsage::general, SettingsPageEntryPoint::sidebar),
         {{"page", "general"}, {"entry_point", "sidebar"}}},
        {ProductUsageSignal::featureSettingChanged(FeatureSettingUsage::betaUpdates(FeatureEnabledUsageSelection::enabled)),
         {{"feature", "beta_updates"}, {"selection", "enabled"}}},
        {ProductUsageSignal::featureSettingChanged(
             FeatureSettingUsage::menuBarSensor(MenuBarSensorUsageSelection::defaultSensor)),
         {{"feature", "menu_bar_sensor"}, {"selection", "default"}}},
    };
    for (const auto& testCase : cases) {
        // The event name is printed on failure, as the loop does not otherwise say which row was
        // being checked.
        EXPECT_EQ(propertiesOf(testCase.signal), testCase.expected)
            << rawValue(testCase.signal.eventName());
    }
}

// Tries each pair of placements for one monitor module and for the date module. For the GPU any
// move between two different placements counts, such as hidden to inAmbrel. The date module has
// only standalone and hidden, so that same move is refused for it. Staying in place is refused for
// both, which keeps a change signal from being made when nothing changed.
TEST(ModulePlacementUsage, ReportsEveryRealChangeButNoneThatIsNotOne) {
    using P = ModulePlacement;
    for (auto from : allModulePlacements) {
        for (auto to : allModulePlacements) {
            bool monitorExpected = from != to;
            EXPECT_EQ(ModulePlacementUsage::make(ModuleIdentity::gpu, from, to).has_value(), monitorExpected);
            // Written out as the two allowed moves and not as "different and not inAmbrel", so a
            // new placement would be expected to be refused for the date module.
            bool dateExpected = (from == P::hidden && to == P::standalone) || (from == P::standalone && to == P::hidden);
            EXPECT_EQ(ModulePlacementUsage::make(ModuleIdentity::date, from, to).has_value(), dateExpected);
        }
    }
}

// The second argument says whether the popover was opened inside Ambrel. For a monitor module,
// true has to give the same payload as the direct factory, with the module carried over to
// MonitorModuleIdentity. That type has no date value, so the date module with true yields nothing.
TEST(ModulePopoverUsage, TheDateModuleHasNoAmbrelPayload) {
    EXPECT_FALSE(ModulePopoverUsage::make(ModuleIdentity::date, true));
    EXPECT_EQ(ModulePopoverUsage::make(ModuleIdentity::network, true),
              ModulePopoverUsage::inAmbrel(MonitorModuleIdentity::network));
}

// Each module has its own set of presentations, and the factory checks the pair, not the two
// values separately. Bar is refused for the network and graph for the disk, although both are
// valid words in the shared vocabulary.
TEST(MenuBarPresentationUsage, RefusesAChoiceThatIsNotTheModulesOwn) {
    using M = MenuBarPresentationUsage::Module;
    using P = UsageSignalMenuBarPresentation;
    EXPECT_FALSE(MenuBarPresentationUsage::make(M::network, P::bar));
    EXPECT_FALSE(MenuBarPresentationUsage::make(M::disk, P::graph));
    EXPECT_TRUE(MenuBarPresentationUsage::make(M::network, P::textAndGraph));
}

TEST(ProductUsageSignal, EqualityComparesCaseAndPayload) {
    // The two signals have the same case and the same selection and differ only in the feature, so
    // comparing the event name or the selection alone would wrongly call them equal.
    auto wifiOn = ProductUsageSignal::featureSettingChanged(FeatureSettingUsage::wifiDetails(FeatureEnabledUsageSelection::enabled));
    auto publicOn = ProductUsageSignal::featureSettingChanged(
        FeatureSettingUsage::publicNetworkStatus(FeatureEnabledUsageSelection::enabled));
    // Built anew from the same values: equality goes by content, not by identity.
    EXPECT_EQ(wifiOn, ProductUsageSignal::featureSettingChanged(FeatureSettingUsage::wifiDetails(FeatureEnabledUsageSelection::enabled)));
    EXPECT_NE(wifiOn, publicOn);
}

// The calls come first and the reads last, so a setter that kept its value would be noticed. Both
// switches are set to true because false is what the getters have to return anyway.
TEST(UnavailableProductTelemetry, ReadsFalseAndIgnoresEveryCall) {
    UnavailableProductTelemetry telemetry;
    telemetry.start();
    telemetry.setUsageAnalyticsEnabled(true);
    telemetry.setCrashReportingEnabled(true);
    telemetry.recordEngagement(EngagementEntryPoint::contextMenu);
    telemetry.record(ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::mergeAll));
    telemetry.stop();
    EXPECT_FALSE(telemetry.isUsageAnalyticsAvailable());
    EXPECT_FALSE(telemetry.isUsageAnalyticsEnabled());
    EXPECT_FALSE(telemetry.isCrashReportingAvailable());
    EXPECT_FALSE(telemetry.isCrashReportingEnabled());
}

}  // namespace
}  // namespace pelorix

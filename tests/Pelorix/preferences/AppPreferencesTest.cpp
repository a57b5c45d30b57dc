/*
 * Exercises AppPreferences over a fixture whose defaults and login item can be prepared in
 * advance. A test puts the starting state into the fixture, asks it for the preferences, changes
 * them, and then compares the observable values with what reached the defaults under string keys
 * or the store. Subscriptions count deliveries, and because subscribing itself delivers the
 * current value, counts start at one unless a test resets them. Rejected requests are checked on
 * both sides: the value stays as it was and nothing new is stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pelorix/preferences/AppPreferences.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix {
namespace {

using M = ModuleIdentity;
using P = ModulePlacement;
using testing::PreferencesFixture;

// Stored keys are the module's raw value followed by "ModulePlacement", so the cpu module is read
// from "cpuModulePlacement".
platform::UserDefaultsValues allHidden() {
    platform::UserDefaultsValues values;
    for (auto identity : allModuleIdentities) values[std::string(rawValue(identity)) + "ModulePlacement"] = std::string("hidden");
    return values;
}

// Only these modules shown, all others hidden.
void showOnly(AppPreferences& preferences, std::initializer_list<M> shown) {
    // Sets the whole map directly instead of calling setPlacement for each module, so the rule
    // that protects the last visible module cannot interfere with the setup. This route publishes
    // the map but leaves the defaults alone, which a later test relies on when it expects no
    // "cpuModulePlacement" key.
    ModulePlacementMap placements;
    for (auto identity : allModuleIdentities) placements[identity] = P::hidden;
    // Runs after the loop that hides everything, so a shown module overwrites its hidden entry and
    // the map still has one entry per module.
    for (auto identity : shown) placements[identity] = P::standalone;
    preferences.modulePlacements.set(placements);
}

TEST(AppPreferences, NothingStoredGivesTheDefaults) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    for (auto identity : allModuleIdentities) {
        // The gpu module is the one exception: it starts hidden while the others start standalone.
        EXPECT_EQ(preferences.placement(identity), identity == M::gpu ? P::hidden : P::standalone);
    }
    EXPECT_TRUE(preferences.showsTomorrowEvents.value());
    EXPECT_EQ(preferences.tomorrowEventDisplayMode.value(), TomorrowEventDisplayMode::firstTwo);
    EXPECT_EQ(preferences.networkMenuBarPresentation.value(), "text");
    EXPECT_EQ(preferences.diskMenuBarPresentation.value(), "space");
    EXPECT_FALSE(preferences.fanControlEnabled.value());
    EXPECT_EQ(preferences.updateChannel.value(), UpdateChannel::release);
    EXPECT_FALSE(preferences.launchAtLoginEnabled.value());
    // The message is optional, so false here means that no error is present.
    EXPECT_FALSE(preferences.launchAtLoginErrorMessage.value());
    EXPECT_TRUE(preferences.worldClocks.value().empty());
    // Reading defaults must not write them back; otherwise a default could no longer be told apart
    // from a choice the user made.
    EXPECT_TRUE(fixture.defaults->storedValues().empty());
}

// A stored state with nothing visible is replaced on load by one where everything is standalone,
// even gpu, which is hidden by default. The correction lives in memory only, so the stored
// "hidden" stays.
TEST(AppPreferences, EveryPlacementHiddenShowsAllWithoutWriting) {
    PreferencesFixture fixture(allHidden());
    auto& preferences = fixture.preferences();
    for (auto identity : allModuleIdentities) EXPECT_EQ(preferences.placement(identity), P::standalone);
    EXPECT_EQ(fixture.defaults->stringValue("cpuModulePlacement"), "hidden");
}

TEST(AppPreferences, TheDateModuleNeverEntersTheAmbrel) {
    // Seeds a placement that the date module does not accept, so loading has to turn it into
    // standalone.
    PreferencesFixture fixture({{"dateModulePlacement", std::string("inAmbrel")}});
    auto& preferences = fixture.preferences();
    EXPECT_EQ(preferences.placement(M::date), P::standalone);
    int publications = 0;
    auto subscription = preferences.modulePlacements.subscribe([&](const auto&) { ++publications; });
    preferences.setPlacement(P::inAmbrel, M::date);
    EXPECT_EQ(publications, 1);  // only the subscription's own first delivery
    EXPECT_EQ(fixture.defaults->stringValue("dateModulePlacement"), "inAmbrel");  // untouched
}

TEST(AppPreferences, TheLastVisibleAvailableModuleCannotBeHidden) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    showOnly(preferences, {M::cpu});
    preferences.setPlacement(P::hidden, M::cpu);
    EXPECT_EQ(preferences.placement(M::cpu), P::standalone);

    // Battery still has a visible placement, but once it is marked unavailable it no longer counts
    // as a visible module. Cpu is then the last one that counts, and hiding it is refused.
    showOnly(preferences, {M::cpu, M::battery});
    preferences.setModule(M::battery, false);
    preferences.setPlacement(P::hidden, M::cpu);
    EXPECT_EQ(preferences.placement(M::cpu), P::standalone);
    // A refused request must not leave a trace in storage, and showOnly did not write either.
    EXPECT_FALSE(fixture.defaults->contains("cpuModulePlacement"));

    // With battery available again, two modules count as visible, so the same request now succeeds
    // and is stored.
    preferences.setModule(M::battery, true);
    preferences.setPlacement(P::hidden, M::cpu);
    EXPECT_EQ(preferences.placement(M::cpu), P::hidden);
    EXPECT_EQ(fixture.defaults->stringValue("cpuModulePlacement"), "hidden");
}

// Moves modules from one placement to another in a single publication. Date stays standalone
// because it cannot take inAmbrel, and gpu stays hidden because it does not have the placement
// being replaced.
TEST(AppPreferences, ReplacingPlacementsMovesEveryMonitorAndWritesOnce) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    int writes = 0;
    auto subscription = preferences.modulePlacements.subscribe([&](const auto&) { ++writes; });
    // Drops the delivery made on subscribing, so the counter covers just the replacement.
    writes = 0;
    preferences.replacePlacements(P::standalone, P::inAmbrel);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(preferences.placement(M::date), P::standalone);
    EXPECT_EQ(preferences.placement(M::gpu), P::hidden);
    EXPECT_EQ(preferences.placement(M::network), P::inAmbrel);
    EXPECT_EQ(fixture.defaults->stringValue("batteryModulePlacement"), "inAmbrel");
    // The only module still standalone is date, which cannot move, so the second call changes
    // nothing and publishes nothing.
    preferences.replacePlacements(P::standalone, P::inAmbrel);
    EXPECT_EQ(writes, 1);
}

// When the only shown module becomes unavailable, the date module is made standalone and that is
// stored, so something stays visible. Sensors keeps its own placement, ready for when it becomes
// available again.
TEST(AppPreferences, LosingTheOnlyShownModuleShowsTheFirstAvailableOne) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    showOnly(preferences, {M::sensors});
    preferences.setModule(M::sensors, false);
    EXPECT_TRUE(preferences.unavailableModuleIdentities.value().contains(M::sensors));
    EXPECT_EQ(preferences.placement(M::date), P::standalone);
    EXPECT_EQ(fixture.defaults->stringValue("dateModulePlacement"), "standalone");
    EXPECT_EQ(preferences.placement(M::sensors), P::standalone);  // availability never changes placement

    int publications = 0;
    auto subscription = preferences.unavailableModuleIdentities.subscribe([&](const auto&) { ++publications; });
    // Repeating the same availability publishes nothing, so the count stays at the one delivery
    // from subscribing.
    preferences.setModule(M::sensors, false);
    EXPECT_EQ(publications, 1);
}

// Both streams start with the current state and then follow a single module through two changes.
TEST(AppPreferences, PlacementStreamsFollowOneModule) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    std::vector<P> placements;
    std::vector<bool> shown;
    auto a = preferences.subscribePlacement(M::memory, [&](P placement) { placements.push_back(placement); });
    auto b = preferences.subscribeIsShown(M::memory, [&](bool isShown) { shown.push_back(isShown); });
    preferences.setPlacement(P::inAmbrel, M::memory);
    preferences.setPlacement(P::hidden, M::memory);
    EXPECT_EQ(placements, (std::vector<P>{P::standalone, P::inAmbrel, P::hidden}));
    // The shown stream does not merge equal values: standalone and inAmbrel both give true, so
    // true arrives twice before hidden gives false.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

// Fixes the order of a change: publish first, store second. A subscriber that reads the defaults
// during delivery therefore still finds the old state, here no value at all.
TEST(AppPreferences, SubscribersHearAChangeBeforeItIsStored) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    std::optional<std::string> storedWhenHeard = "unset";
    auto subscription = preferences.modulePlacements.subscribe([&](const ModulePlacementMap&) {
        // Each delivery overwrites this variable, so what remains comes from the setPlacement call
        // and not from subscribing.
        storedWhenHeard = fixture.defaults->stringValue("diskModulePlacement");
    });
    preferences.setPlacement(P::inAmbrel, M::disk);
    EXPECT_EQ(storedWhenHeard, std::nullopt);
    EXPECT_EQ(fixture.defaults->stringValue("diskModulePlacement"), "inAmbrel");
}

// Four additions leave two clocks: the repeated Tokyo and the unknown time zone are dropped.
TEST(AppPreferences, WorldClocksRefuseInvalidAndDuplicatePlaces) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    preferences.addWorldClock(testing::tokyo());
    preferences.addWorldClock(testing::tokyo());
    auto invalid = testing::paris();
    invalid.timeZoneIdentifier = "Europe/Atlantis";
    preferences.addWorldClock(invalid);
    auto otherCountry = testing::tokyo();
    // The country code is part of what makes a place distinct, so the same city with another code
    // is accepted as a second clock.
    otherCountry.countryCode = "US";
    preferences.addWorldClock(otherCountry);

    const auto& clocks = preferences.worldClocks.value();
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[0].customLabel, "");
    EXPECT_FALSE(clocks[0].showsInMenuBar);
    EXPECT_EQ(fixture.store->worldClocks(), clocks);
}

TEST(AppPreferences, WorldClockEditsKeepOrderAndRefuseBadReorders) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    for (const auto& city : {testing::tokyo(), testing::paris(), testing::lima()}) preferences.addWorldClock(city);
    auto ids = [&] {
        std::vector<platform::Uuid> order;
        for (const auto& clock : preferences.worldClocks.value()) order.push_back(clock.id);
        return order;
    };
    auto original = ids();
    auto stranger = platform::Uuid::random();
    // A new order must hold exactly the existing ids, each once. The cases are one id missing, one
    // unknown id added, one id replaced by an unknown one, and one id repeated in place of
    // another. The last two have the right length, so comparing sizes would not be enough.
    for (const auto& bad : std::vector<std::vector<platform::Uuid>>{
             {original[0], original[1]},
             {original[0], original[1], original[2], stranger},
             {original[0], original[1], stranger},
             {original[0], original[0], original[1]}}) {
        preferences.reorderWorldClocks(bad);
        EXPECT_EQ(ids(), original);
    }
    preferences.reorderWorldClocks({original[2], original[0], original[1]});
    EXPECT_EQ(ids(), (std::vector<platform::Uuid>{original[2], original[0], original[1]}));

    // Labels are kept as typed, including the spaces around them. After the reorder original[1]
    // sits at index 2, which is where the edits are looked up.
    preferences.updateWorldClock(original[1], "  Home ");
    preferences.setWorldClock(original[1], true);
    EXPECT_EQ(preferences.worldClocks.value()[2].customLabel, "  Home ");
    EXPECT_TRUE(preferences.worldClocks.value()[2].showsInMenuBar);
    preferences.removeWorldClock(original[0]);
    EXPECT_EQ(ids(), (std::vector<platform::Uuid>{original[2], original[1]}));
    EXPECT_EQ(fixture.store->worldClocks(), preferences.worldClocks.value());
}

TEST(AppPreferences, LaunchAtLoginShowsTheSystemsStateAndAFailureMessage) {
    PreferencesFixture approval;
    // Set before the preferences are requested, so they start from this status.
    approval.loginItem->currentStatus = platform::LoginItemStatus::requiresApproval;
    auto& waiting = approval.preferences();
    EXPECT_TRUE(waiting.launchAtLoginEnabled.value());
    // A login item waiting for approval already counts as enabled, so asking for it again makes no
    // register call and raises no error.
    waiting.setLaunchAtLogin(true);
    EXPECT_EQ(approval.loginItem->registerCalls, 0);
    EXPECT_TRUE(waiting.launchAtLoginEnabled.value());
    EXPECT_FALSE(waiting.launchAtLoginErrorMessage.value());

    PreferencesFixture failing;
    failing.loginItem->failure = platform::LoginItemError{EACCES, "denied"};
    auto& preferences = failing.preferences();
    // After a failure the switch shows the real state, off, together with a fixed message instead
    // of the system's own text "denied".
    preferences.setLaunchAtLogin(true);
    EXPECT_FALSE(preferences.launchAtLoginEnabled.value());
    EXPECT_EQ(preferences.launchAtLoginErrorMessage.value(), "Launch at Login could not be updated.");
    failing.loginItem->failure.reset();
    // A later success also clears the old message.
    preferences.setLaunchAtLogin(true);
    EXPECT_TRUE(preferences.launchAtLoginEnabled.value());
    EXPECT_FALSE(preferences.launchAtLoginErrorMessage.value());
}

TEST(AppPreferences, CalendarVisibilityIsWrittenEveryTime) {
    PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    preferences.setCalendar("work", false);
    preferences.setCalendar("home", false);
    // The ids come from a set, so they are stored sorted: "home" precedes "work" although "work"
    // was hidden first.
    EXPECT_EQ(fixture.defaults->stringArrayValue("hiddenCalendarIDs"), (std::vector<std::string>{"home", "work"}));
    // The flag means visible, so true takes the id out of the hidden set.
    preferences.setCalendar("work", true);
    EXPECT_EQ(preferences.hiddenCalendarIDs.value(), std::set<std::string>{"home"});
}

}  // namespace
}  // namespace pelorix

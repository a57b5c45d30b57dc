/*
 * Checks how settings are read from and written to the user-defaults keys, and how
 * PreferencesServices sets up its files. The store tests seed a PreferencesFixture with raw values
 * and read them through the store, or write through the store and read the raw keys back, so both
 * directions are checked against the stored form. Values that are absent, of the wrong type or
 * unknown fall back to a default. The PreferencesServices tests use real files in a temporary
 * folder and look at what make does with files that are already there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using platform::UserDefaultsValue;
using platform::UserDefaultsValues;
using testing::PreferencesFixture;

// What one stored value reads as, through the store.
struct ReadCase {
    const char* name;
    UserDefaultsValues stored;
    std::function<std::string(const AppPreferencesStore&)> read;
    std::string expected;
};

std::string text(bool value) { return value ? "true" : "false"; }

TEST(UserDefaultsAppPreferencesStore, EveryKeyReadsItsStoredFormOrItsDefault) {
    using S = const AppPreferencesStore&;
    auto tomorrow = [](S s) { return text(s.showsTomorrowEvents()); };
    auto mode = [](S s) { return std::string(rawValue(s.tomorrowEventDisplayMode())); };
    auto window = [](S s) { return std::string(rawValue(s.networkThroughputHistoryWindow())); };
    auto channel = [](S s) { return std::string(rawValue(s.updateChannel())); };
    auto sensor = [](S s) { return s.selectedTemperatureSensorID().value_or("none"); };
    auto cpuChoice = [](S s) { return std::string(rawValue(s.cpuMenuBarPresentation())); };
    auto gpuChoice = [](S s) { return std::string(rawValue(s.gpuMenuBarPresentation())); };
    auto calendars = [](S s) {
        // Each ID is followed by a semicolon in the order the store returns them, so stored b, a,
        // b comes out as a;b; with the duplicate gone and the IDs sorted.
        std::string joined;
        for (const auto& id : s.hiddenCalendarIDs()) joined += id + ";";
        return joined;
    };
    // The rule behind the rows: a value counts only with the right type and the exact word, and
    // otherwise the default applies. All with a capital A reads as firstTwo, and the integer 1
    // does not switch fan control on. Word lists differ by module: bar is unknown to the network
    // setting and graph to the disk one. The CPU setting also translates older words, text to bar
    // and textAndGraph to barAndGraph.
    const std::vector<ReadCase> cases{
        {"tomorrow absent", {}, tomorrow, "true"},
        {"tomorrow false", {{"showsTomorrowEvents", false}}, tomorrow, "false"},
        {"tomorrow of another kind", {{"showsTomorrowEvents", std::string("no")}}, tomorrow, "true"},
        {"mode all", {{"tomorrowEventDisplayMode", std::string("all")}}, mode, "all"},
        {"mode unknown", {{"tomorrowEventDisplayMode", std::string("All")}}, mode, "firstTwo"},
        {"calendars", {{"hiddenCalendarIDs", std::vector<std::string>{"b", "a", "b"}}}, calendars, "a;b;"},
        {"calendars of another kind", {{"hiddenCalendarIDs", std::string("a")}}, calendars, ""},
        {"network text default", {}, [](S s) { return s.networkMenuBarPresentation(); }, "text"},
        {"network bar is not its word", {{"networkMenuBarPresentation", std::string("bar")}},
         [](S s) { return s.networkMenuBarPresentation(); }, "text"},
        {"network graph", {{"networkMenuBarPresentation", std::string("textAndGraph")}},
         [](S s) { return s.networkMenuBarPresentation(); }, "textAndGraph"},
        {"window five", {{"networkThroughputHistoryWindow", std::string("fiveMinutes")}}, window, "fiveMinutes"},
        {"window unknown", {{"networkThroughputHistoryWindow", std::string("5m")}}, window, "oneMinute"},
        {"public status", {{"publicNetworkStatusEnabled", true}}, [](S s) { return text(s.publicNetworkStatusEnabled()); }, "true"},
        {"wifi absent", {}, [](S s) { return text(s.wifiDetailsEnabled()); }, "false"},
        {"fan control as integer", {{"fanControlEnabled", std::int64_t{1}}}, [](S s) { return text(s.fanControlEnabled()); }, "false"},
        {"explanation", {{"fanControlExplanationAccepted", true}}, [](S s) { return text(s.fanControlExplanationAccepted()); }, "true"},
        {"cpu legacy text", {{"cpuMenuBarPresentation", std::string("text")}}, cpuChoice, "bar"},
        {"cpu legacy textAndGraph", {{"cpuMenuBarPresentation", std::string("textAndGraph")}}, cpuChoice, "barAndGraph"},
        {"cpu graph", {{"cpuMenuBarPresentation", std::string("graph")}}, cpuChoice, "graph"},
        {"cpu absent", {}, cpuChoice, "bar"},
        {"gpu legacy word is not read", {{"gpuMenuBarPresentation", std::string("text")}}, gpuChoice, "bar"},
        {"gpu both", {{"gpuMenuBarPresentation", std::string("barAndGraph")}}, gpuChoice, "barAndGraph"},
        {"memory graph", {{"memoryMenuBarPresentation", std::string("barAndGraph")}},
         [](S s) { return s.memoryMenuBarPresentation(); }, "barAndGraph"},
        {"disk activity", {{"diskMenuBarPresentation", std::string("activity")}}, [](S s) { return s.diskMenuBarPresentation(); }, "activity"},
        {"disk unknown", {{"diskMenuBarPresentation", std::string("graph")}}, [](S s) { return s.diskMenuBarPresentation(); }, "space"},
        {"sensor", {{"selectedTemperatureSensorID", std::string("cpu-die")}}, sensor, "cpu-die"},
        {"sensor absent", {}, sensor, "none"},
        {"beta", {{"updateChannel", std::string("beta")}}, channel, "beta"},
        {"channel unknown", {{"updateChannel", std::string("nightly")}}, channel, "release"},
    };
    for (const auto& testCase : cases) {
        PreferencesFixture fixture(testCase.stored);
        EXPECT_EQ(testCase.read(*fixture.store), testCase.expected) << testCase.name;
    }
}

TEST(UserDefaultsAppPreferencesStore, SettersWriteTheStoredForms) {
    PreferencesFixture fixture;
    auto& store = *fixture.store;
    store.setHiddenCalendarIDs({"z", "a"});
    store.setTomorrowEventDisplayMode(TomorrowEventDisplayMode::all);
    store.setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow::fifteenMinutes);
    store.setUpdateChannel(UpdateChannel::beta);
    store.setCpuMenuBarPresentation(CPUMenuBarPresentation::barAndGraph);
    store.setGpuMenuBarPresentation(GPUMenuBarPresentation::graph);
    store.setSelectedTemperatureSensorID(std::string("gpu"));
    // Reads the raw keys instead of the store's getters; a wrong key or word used in both the
    // setter and the getter would otherwise go unnoticed.
    const auto& defaults = *fixture.defaults;
    // Given as z, a but stored sorted, so the same set of IDs gives the same array.
    EXPECT_EQ(defaults.stringArrayValue("hiddenCalendarIDs"), (std::vector<std::string>{"a", "z"}));
    EXPECT_EQ(defaults.stringValue("tomorrowEventDisplayMode"), "all");
    EXPECT_EQ(defaults.stringValue("networkThroughputHistoryWindow"), "fifteenMinutes");
    EXPECT_EQ(defaults.stringValue("updateChannel"), "beta");
    EXPECT_EQ(defaults.stringValue("cpuMenuBarPresentation"), "barAndGraph");
    EXPECT_EQ(defaults.stringValue("gpuMenuBarPresentation"), "graph");
    EXPECT_EQ(defaults.stringValue("selectedTemperatureSensorID"), "gpu");

    // Clearing the choice removes the key, so it reads as absent rather than as an empty ID.
    store.setSelectedTemperatureSensorID(std::nullopt);
    EXPECT_FALSE(defaults.contains("selectedTemperatureSensorID"));
}

TEST(UserDefaultsAppPreferencesStore, PlacementsReadThePlacementKeyThenTheLegacyKeyThenTheDefault) {
    PreferencesFixture fresh;
    auto defaults = fresh.store->modulePlacements();
    for (auto identity : allModuleIdentities) {
        auto expected = identity == ModuleIdentity::gpu ? ModulePlacement::hidden : ModulePlacement::standalone;
        EXPECT_EQ(defaults.at(identity), expected) << rawValue(identity);
    }

    // The modules take different ways through the lookup. For cpu, floating is no known placement,
    // so the legacy false gives hidden. For network, a usable placement beats the legacy false.
    // For gpu, the legacy true gives standalone over the default hidden. For memory, the text
    // false is no boolean, so the default standalone applies.
    PreferencesFixture stored({{"cpuModulePlacement", std::string("floating")},
                               {"cpuModuleVisible", false},
                               {"dateModulePlacement", std::string("inAmbrel")},
                               {"networkSpeedIndicatorVisible", false},
                               {"networkModulePlacement", std::string("inAmbrel")},
                               {"gpuModuleVisible", true},
                               {"memoryModuleVisible", std::string("false")}});
    auto placements = stored.store->modulePlacements();
    EXPECT_EQ(placements.at(ModuleIdentity::cpu), ModulePlacement::hidden);
    // inAmbrel is a known placement, as network shows, but it is not accepted for date, which ends
    // up standalone.
    EXPECT_EQ(placements.at(ModuleIdentity::date), ModulePlacement::standalone);
    EXPECT_EQ(placements.at(ModuleIdentity::network), ModulePlacement::inAmbrel);
    EXPECT_EQ(placements.at(ModuleIdentity::gpu), ModulePlacement::standalone);
    EXPECT_EQ(placements.at(ModuleIdentity::memory), ModulePlacement::standalone);
}

TEST(UserDefaultsAppPreferencesStore, WritingPlacementsSetsBothKeysOfListedModulesOnly) {
    PreferencesFixture fixture;
    // The legacy flag means visible in whichever place, so both standalone and inAmbrel store true
    // and only hidden stores false.
    fixture.store->setModulePlacements({{ModuleIdentity::date, ModulePlacement::standalone},
                                        {ModuleIdentity::gpu, ModulePlacement::hidden},
                                        {ModuleIdentity::disk, ModulePlacement::inAmbrel}});
    const auto& defaults = *fixture.defaults;
    EXPECT_EQ(defaults.stringValue("dateModulePlacement"), "standalone");
    EXPECT_EQ(defaults.boolValue("dateModuleVisible"), true);
    EXPECT_EQ(defaults.stringValue("gpuModulePlacement"), "hidden");
    EXPECT_EQ(defaults.boolValue("gpuModuleVisible"), false);
    EXPECT_EQ(defaults.stringValue("diskModulePlacement"), "inAmbrel");
    EXPECT_EQ(defaults.boolValue("diskModuleVisible"), true);
    // cpu was not in the map, so neither of its keys appears: a partial write must not pin down
    // values for the other modules.
    EXPECT_FALSE(defaults.contains("cpuModulePlacement"));
    EXPECT_FALSE(defaults.contains("cpuModuleVisible"));
}

TEST(UserDefaultsAppPreferencesStore, UnusableWorldClocksReadEmptyAndStayStored) {
    // Well-formed JSON, but the id is a number and no city is given. The list reads empty and the
    // stored bytes stay as they were, so reading alone loses nothing.
    PreferencesFixture bytes({{"worldClocks", platform::UserDefaultsData{"[{\"id\":1}]"}}});
    EXPECT_TRUE(bytes.store->worldClocks().empty());
    EXPECT_EQ(bytes.defaults->dataValue("worldClocks"), "[{\"id\":1}]");

    // The content would be a valid empty list, but it is stored as a string and not as data.
    PreferencesFixture text({{"worldClocks", std::string("[]")}});
    EXPECT_TRUE(text.store->worldClocks().empty());

    PreferencesFixture fixture;
    auto invalid = testing::tokyo();
    // Latitude ends at 90, so this clock is unusable; it is left out without taking the Paris
    // clock written alongside it.
    invalid.latitude = 91;
    fixture.store->setWorldClocks({WorldClock{platform::Uuid::random(), invalid, "", false},
                                   WorldClock{platform::Uuid::random(), testing::paris(), "", true}});
    auto stored = fixture.store->worldClocks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].city, testing::paris());
}

TEST(UserDefaultsAppPreferencesStore, DamagedWorldClockDoesNotCostTheOthersAtTheNextEdit) {
    const std::string paris = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","city":{"name":"Paris",)"
                              R"("timeZoneIdentifier":"Europe/Paris","countryCode":"FR","latitude":48.85,)"
                              R"("longitude":2.35},"customLabel":"","showsInMenuBar":true})";
    // One complete entry followed by one with only a bad id. The unusable entry is skipped on its
    // own, so one clock loads rather than none.
    PreferencesFixture fixture({{"worldClocks", platform::UserDefaultsData{"[" + paris + R"(,{"id":"broken"}])"}}});
    auto& preferences = fixture.preferences();
    ASSERT_EQ(preferences.worldClocks.value().size(), 1u);

    // An edit stores the list again, so a load that had come out empty would now leave Lima alone.
    // Paris must keep its place and its menu bar flag, with Lima added after it.
    preferences.addWorldClock(testing::lima());
    auto stored = fixture.store->worldClocks();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].city, testing::paris());
    EXPECT_TRUE(stored[0].showsInMenuBar);
    EXPECT_EQ(stored[1].city, testing::lima());
}

}  // namespace
}  // namespace pelorix

#include "Pelorix/preferences/PreferencesServices.h"

namespace pelorix {
namespace {

TEST(PreferencesServices, TheApplicationsFilesLiveInTheXdgFolders) {
    testing::TemporaryDirectory folder;
    auto logger = std::make_shared<platform::RecordingLogger>();
    platform::XdgPaths paths{folder / "config", folder / "data"};
    // make has to cope with a settings file that does not parse: it reports one log entry and
    // returns usable services.
    testing::writeText(folder / "config" / "me.velkarin.Quarvel" / "defaults.json", "not json");

    auto services = PreferencesServices::make(paths, logger);
    EXPECT_EQ(services.store->fanControlRecordLocation(), folder / "data" / "Pelorix" / "FanControlState.json");
    EXPECT_EQ(logger->entries().size(), 1u);  // the damaged settings file was reported
    EXPECT_FALSE(services.launchAtLoginManager->isEnabled());

    services.store->setWifiDetailsEnabled(true);
    // A second set of services is built while the first is still alive, so the setting must
    // already be on disk when the setter returns.
    auto reopened = PreferencesServices::make(paths, logger);
    EXPECT_TRUE(reopened.store->wifiDetailsEnabled());
}

TEST(PreferencesServices, LaunchAtLoginOwnsAnEntryAnOlderInstallWrote) {
    testing::TemporaryDirectory folder;
    platform::XdgPaths paths{folder / "config", folder / "data"};
    const auto entry = folder / "config" / "autostart" / "me.velkarin.Quarvel.desktop";
    // The entry starts another program path than the one running, yet it counts as enabled. The
    // path is quoted because it contains a space.
    testing::writeText(entry, "[Desktop Entry]\nExec=\"/home/me/old build/pelorix\"\n");
    auto services = PreferencesServices::make(paths, std::make_shared<platform::RecordingLogger>());
    ASSERT_TRUE(services.launchAtLoginManager->isEnabled());

    // A false result from setEnabled goes with success here: the entry is gone right after.
    ASSERT_FALSE(services.launchAtLoginManager->setEnabled(false));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(services.launchAtLoginManager->isEnabled());
    // Switching on again names the program that runs now.
    ASSERT_FALSE(services.launchAtLoginManager->setEnabled(true));
    EXPECT_EQ(testing::readText(entry).find("old build"), std::string::npos);
}

TEST(PreferencesServices, StartingClearsWhatKilledSavesLeftBehind) {
    testing::TemporaryDirectory folder;
    platform::XdgPaths paths{folder / "config", folder / "data"};
    // Each name is a dot, the final file name, another dot and six characters, next to the file it
    // was meant to replace. Building the services has to clear them in three folders.
    const std::filesystem::path leftovers[] = {
        folder / "config" / "me.velkarin.Quarvel" / ".defaults.json.Ab12Cd",
        folder / "data" / "Pelorix" / ".FanControlState.json.x9Y8z7",
        folder / "config" / "autostart" / ".me.velkarin.Quarvel.desktop.QQQQQQ",
    };
    for (const auto& file : leftovers) testing::writeText(file, "half a save");
    // Also ends in six characters, but has no leading dot and carries the word corrupt. Cleaning
    // must tell it apart from an unfinished save and keep it.
    const auto damagedCopy = folder / "config" / "me.velkarin.Quarvel" / "defaults.json.corrupt-Ab12Cd";
    testing::writeText(damagedCopy, "kept for the user");

    auto services = PreferencesServices::make(paths, std::make_shared<platform::RecordingLogger>());
    for (const auto& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(testing::readText(damagedCopy), "kept for the user");
}

}  // namespace
}  // namespace pelorix

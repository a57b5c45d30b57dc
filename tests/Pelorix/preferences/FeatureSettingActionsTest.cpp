/*
 * Checks the layer that carries out setting changes on behalf of the user: it passes them to the
 * preferences and records a usage signal when something really changed. Most tests share a fixture
 * that adds a recording telemetry, an actions object and an undo manager to the preferences
 * fixture. For the update channel the order is fixed: store, tell the updater, then record. Clock
 * moves and removals record no signal but register undo steps, and those steps disappear together
 * with the actions object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/preferences/FeatureSettingActions.h"
#include "Pelorix/preferences/SoftwareUpdating.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix {
namespace {

using testing::PreferencesFixture;
using testing::RecordingProductTelemetry;

ProductUsageSignal feature(FeatureSettingUsage usage) { return ProductUsageSignal::featureSettingChanged(usage); }

// The base class is constructed first, so preferences() can already be used when actions is
// initialized. Telemetry must stay declared before actions, which receives it in its constructor.
// The updater is null here, so channel changes have to work without one.
struct ActionsFixture : PreferencesFixture {
    RecordingProductTelemetry telemetry;
    FeatureSettingActions actions{preferences(), nullptr, telemetry};
    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();

    std::vector<platform::Uuid> order() {
        std::vector<platform::Uuid> ids;
        for (const auto& clock : preferences().worldClocks.value()) ids.push_back(clock.id);
        return ids;
    }
    // Adds the clocks through the actions, then discards the signals this caused, so a test can
    // expect an empty list until it does something itself. The returned ids are in the order
    // Tokyo, Paris, Lima.
    std::vector<platform::Uuid> addThreeClocks() {
        for (const auto& city : {testing::tokyo(), testing::paris(), testing::lima()}) actions.addWorldClock(city);
        telemetry.signals.clear();
        return order();
    }
};

TEST(FeatureSettingActions, SimpleSettersPersistAndRecordOnlyRealChanges) {
    // One row per setter: the change, a check on the raw stored value, and the one signal expected
    // from it. The values differ from the defaults, since a row that set the current value would
    // record nothing.
    struct Case {
        const char* name;
        std::function<void(FeatureSettingActions&)> change;
        std::function<bool(const platform::UserDefaults&)> stored;
        ProductUsageSignal signal;
    };
    using E = FeatureEnabledUsageSelection;
    // Signals carry a coarse choice and not the user's data: the sensor row stores "gpu" but
    // reports just custom, and the calendar row reports hidden without the calendar's id.
    const std::vector<Case> cases{
        {"tomorrow off", [](auto& a) { a.setShowsTomorrowEvents(false); },
         [](const auto& d) { return d.boolValue("showsTomorrowEvents") == false; },
         feature(FeatureSettingUsage::tomorrowPreview(E::disabled))},
        {"tomorrow all", [](auto& a) { a.setTomorrowEventDisplayMode(TomorrowEventDisplayMode::all); },
         [](const auto& d) { return d.stringValue("tomorrowEventDisplayMode") == "all"; },
         feature(FeatureSettingUsage::tomorrowEventDisplay(TomorrowEventDisplayUsageSelection::all))},
        {"window", [](auto& a) { a.setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow::fiveMinutes); },
         [](const auto& d) { return d.stringValue("networkThroughputHistoryWindow") == "fiveMinutes"; },
         feature(FeatureSettingUsage::networkHistoryWindow(NetworkHistoryWindowUsageSelection::fiveMinutes))},
        {"wifi", [](auto& a) { a.setWiFiDetailsEnabled(true); },
         [](const auto& d) { return d.boolValue("wifiDetailsEnabled") == true; },
         feature(FeatureSettingUsage::wifiDetails(E::enabled))},
        {"public status", [](auto& a) { a.setPublicNetworkStatusEnabled(true); },
         [](const auto& d) { return d.boolValue("publicNetworkStatusEnabled") == true; },
         feature(FeatureSettingUsage::publicNetworkStatus(E::enabled))},
        {"fan control", [](auto& a) { a.setFanControlEnabled(true); },
         [](const auto& d) { return d.boolValue("fanControlEnabled") == true; },
         feature(FeatureSettingUsage::fanControl(E::enabled))},
        {"beta", [](auto& a) { a.setUpdateChannel(UpdateChannel::beta); },
         [](const auto& d) { return d.stringValue("updateChannel") == "beta"; },
         feature(FeatureSettingUsage::betaUpdates(E::enabled))},
        {"sensor", [](auto& a) { a.setSelectedTemperatureSensorID(std::string("gpu")); },
         [](const auto& d) { return d.stringValue("selectedTemperatureSensorID") == "gpu"; },
         feature(FeatureSettingUsage::menuBarSensor(MenuBarSensorUsageSelection::custom))},
        {"hide calendar", [](auto& a) { a.setCalendar("work", false); },
         [](const auto& d) { return d.stringArrayValue("hiddenCalendarIDs") == std::vector<std::string>{"work"}; },
         feature(FeatureSettingUsage::calendarVisibility(FeatureVisibilityUsageSelection::hidden))},
    };
    for (const auto& testCase : cases) {
        // A new fixture for each row keeps the signals and stored values of one setter out of the
        // next.
        ActionsFixture fixture;
        testCase.change(fixture.actions);
        EXPECT_TRUE(testCase.stored(*fixture.defaults)) << testCase.name;
        EXPECT_EQ(fixture.telemetry.signals, std::vector<ProductUsageSignal>{testCase.signal}) << testCase.name;

        // Snapshot after the first change; applying the same value again must leave it identical.
        auto storedValues = fixture.defaults->storedValues();
        int publications = 0;
        std::vector<platform::Subscription> subscriptions;
        auto& preferences = fixture.preferences();
        // Three settings are watched for needless publications. For rows that change another
        // setting, the repeat is judged by the signals and the stored values.
        subscriptions.push_back(preferences.showsTomorrowEvents.subscribe([&](const auto&) { ++publications; }));
        subscriptions.push_back(preferences.updateChannel.subscribe([&](const auto&) { ++publications; }));
        subscriptions.push_back(preferences.hiddenCalendarIDs.subscribe([&](const auto&) { ++publications; }));
        // Clears the three deliveries made on subscribing.
        publications = 0;
        testCase.change(fixture.actions);  // the same value again
        EXPECT_EQ(fixture.telemetry.signals.size(), 1u) << testCase.name;
        EXPECT_EQ(fixture.defaults->storedValues(), storedValues) << testCase.name;
        EXPECT_EQ(publications, 0) << testCase.name;
    }
}

TEST(FeatureSettingActions, ClearingTheSensorRecordsTheDefaultSelection) {
    ActionsFixture fixture;
    fixture.actions.setSelectedTemperatureSensorID(std::string("cpu"));
    // Clearing the choice removes the key instead of storing an empty value, and it is recorded as
    // a change back to the default sensor.
    fixture.actions.setSelectedTemperatureSensorID(std::nullopt);
    EXPECT_FALSE(fixture.defaults->contains("selectedTemperatureSensorID"));
    EXPECT_EQ(fixture.telemetry.signals.back(),
              feature(FeatureSettingUsage::menuBarSensor(MenuBarSensorUsageSelection::defaultSensor)));
}

TEST(FeatureSettingActions, TheUpdaterHearsTheChannelAfterTheWriteAndBeforeTheSignal) {
    // Built from the plain fixture because the shared one passes no updater.
    PreferencesFixture base;
    RecordingProductTelemetry telemetry;
    // Forwards the channel call to a function the test supplies, so the state can be inspected at
    // the very moment the updater is told.
    struct OrderingUpdater : SoftwareUpdating {
        std::function<void()> onChannel;
        bool canCheckForUpdates() const override { return true; }
        void checkForUpdates() override {}
        void setChannel(UpdateChannel) override { onChannel(); }
    } updater;
    bool storedFirst = false;
    // Starts at a number that cannot pass the later check for zero, so the test also fails if the
    // updater is never called.
    std::size_t signalsBefore = 99;
    updater.onChannel = [&] {
        // The new channel must already be stored at this point, so an updater that reads the
        // setting sees the same value it is being given.
        storedFirst = base.defaults->stringValue("updateChannel") == "beta";
        signalsBefore = telemetry.signals.size();
    };
    FeatureSettingActions actions(base.preferences(), &updater, telemetry);
    actions.setUpdateChannel(UpdateChannel::beta);
    EXPECT_TRUE(storedFirst);
    EXPECT_EQ(signalsBefore, 0u);
    EXPECT_EQ(telemetry.signals.size(), 1u);
}

// The subscriber switches the setting off while the enabling call is still running. The signal
// must describe what was requested, so it cannot be derived from the value left afterwards, which
// would be off.
TEST(FeatureSettingActions, FanControlRecordsTheRequestAlthoughTheEngineSwitchesItOffAgain) {
    ActionsFixture fixture;
    auto& preferences = fixture.preferences();
    // The engine answers an enable by switching the setting off once it finds no helper.
    platform::Subscription engine = preferences.fanControlEnabled.subscribe([&](bool enabled) {
        if (enabled) preferences.store().setFanControlEnabled(false);
    });
    fixture.actions.setFanControlEnabled(true);
    EXPECT_EQ(fixture.telemetry.signals,
              std::vector<ProductUsageSignal>{feature(FeatureSettingUsage::fanControl(FeatureEnabledUsageSelection::enabled))});
}

// A failed attempt sets the error message and records nothing; the retry succeeds and records one
// signal.
TEST(FeatureSettingActions, LaunchAtLoginRecordsOnlyASuccessfulChange) {
    ActionsFixture fixture;
    fixture.loginItem->failure = platform::LoginItemError{EACCES, "denied"};
    fixture.actions.setLaunchAtLogin(true);
    EXPECT_TRUE(fixture.preferences().launchAtLoginErrorMessage.value());
    EXPECT_TRUE(fixture.telemetry.signals.empty());

    fixture.loginItem->failure.reset();
    fixture.actions.setLaunchAtLogin(true);
    EXPECT_EQ(fixture.telemetry.signals,
              std::vector<ProductUsageSignal>{feature(FeatureSettingUsage::launchAtLogin(FeatureEnabledUsageSelection::enabled))});
    fixture.actions.setLaunchAtLogin(true);
    // Three requests were made, but registration ran only twice.
    EXPECT_EQ(fixture.loginItem->registerCalls, 2);
}

TEST(FeatureSettingActions, WorldClockAdditionsAndMenuBarFlags) {
    ActionsFixture fixture;
    fixture.actions.addWorldClock(testing::tokyo());
    fixture.actions.addWorldClock(testing::tokyo());
    auto invalid = testing::paris();
    // Longitudes end at 180 degrees, so the place is invalid and is neither added nor recorded.
    invalid.longitude = 200;
    fixture.actions.addWorldClock(invalid);
    EXPECT_EQ(fixture.telemetry.signals,
              std::vector<ProductUsageSignal>{feature(FeatureSettingUsage::worldClock(WorldClockUsageSelection::added))});

    auto id = fixture.order().front();
    fixture.actions.setWorldClock(id, false);  // already false
    // An unknown id is ignored, like the unchanged flag before it. The total of two signals is the
    // addition plus the one real flag change.
    fixture.actions.setWorldClock(platform::Uuid::random(), true);
    fixture.actions.setWorldClock(id, true);
    EXPECT_EQ(fixture.telemetry.signals.size(), 2u);
    EXPECT_EQ(fixture.telemetry.signals.back(),
              feature(FeatureSettingUsage::worldClockInMenuBar(FeatureVisibilityUsageSelection::shown)));
}

// Covers both forms of moving. With a target clock, true places the dragged clock after it;
// without one, true moves the clock one place towards the end and false one place towards the
// start.
TEST(FeatureSettingActions, DraggingAndMovingClocks) {
    ActionsFixture fixture;
    auto ids = fixture.addThreeClocks();
    // Dropping a clock on itself, on an unknown clock, or dragging an unknown clock is refused
    // with false.
    EXPECT_FALSE(fixture.actions.moveWorldClock(ids[0], ids[0], true, fixture.undo));
    EXPECT_FALSE(fixture.actions.moveWorldClock(ids[0], platform::Uuid::random(), true, fixture.undo));
    EXPECT_FALSE(fixture.actions.moveWorldClock(platform::Uuid::random(), ids[0], true, fixture.undo));
    // The first clock cannot go further up nor the last further down. Such moves must not register
    // an undo step either, or the user would undo something that never happened.
    fixture.actions.moveWorldClock(ids[0], false, fixture.undo);
    fixture.actions.moveWorldClock(ids[2], true, fixture.undo);
    EXPECT_EQ(fixture.order(), ids);
    EXPECT_FALSE(fixture.undo->canUndo());

    // Takes the first clock from 0, 1, 2 to behind the last, giving 1, 2, 0.
    EXPECT_TRUE(fixture.actions.moveWorldClock(ids[0], ids[2], true, fixture.undo));
    EXPECT_EQ(fixture.order(), (std::vector<platform::Uuid>{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(fixture.undo->undoActionName(), "Reorder World Clocks");
    // Moves clock 2 one place towards the end, so 1, 2, 0 becomes 1, 0, 2.
    fixture.actions.moveWorldClock(ids[2], true, fixture.undo);
    EXPECT_EQ(fixture.order(), (std::vector<platform::Uuid>{ids[1], ids[0], ids[2]}));

    // Each move is its own step: the first undo reverses the single-place move, the second the
    // drag, and the redo repeats just the drag.
    fixture.undo->undo();
    EXPECT_EQ(fixture.order(), (std::vector<platform::Uuid>{ids[1], ids[2], ids[0]}));
    fixture.undo->undo();
    EXPECT_EQ(fixture.order(), ids);
    fixture.undo->redo();
    EXPECT_EQ(fixture.order(), (std::vector<platform::Uuid>{ids[1], ids[2], ids[0]}));
    EXPECT_TRUE(fixture.telemetry.signals.empty());
}

// Follows one removal through undo and redo, then through an undo against a list that has changed
// in between.
TEST(FeatureSettingActions, RemovingUndoingAndRedoing) {
    ActionsFixture fixture;
    auto ids = fixture.addThreeClocks();
    EXPECT_FALSE(fixture.actions.removeWorldClock(platform::Uuid::random(), fixture.undo));
    ASSERT_TRUE(fixture.actions.removeWorldClock(ids[1], fixture.undo));
    EXPECT_EQ(fixture.undo->undoActionName(), "Remove World Clock");
    EXPECT_TRUE(fixture.telemetry.signals.empty());

    fixture.undo->undo();
    // The clock returns to its old place in the middle, not at the end, and the store gets it back
    // as well.
    EXPECT_EQ(fixture.order(), ids);
    EXPECT_EQ(fixture.store->worldClocks().size(), 3u);
    fixture.undo->redo();
    EXPECT_EQ(fixture.order(), (std::vector<platform::Uuid>{ids[0], ids[2]}));
    // Redoing has to register an undo step again, otherwise the removal could not be taken back a
    // second time.
    ASSERT_TRUE(fixture.undo->canUndo());

    // The list got shorter meanwhile: the clock comes back at the end.
    fixture.actions.removeWorldClock(ids[2], nullptr);
    // The removal of ids[2] was given no undo manager, so this undo still belongs to ids[1]. Only
    // ids[0] is left, and the old position 1 is now the end of the list.
    fixture.undo->undo();
    EXPECT_EQ(fixture.order(), (std::vector<platform::Uuid>{ids[0], ids[1]}));
}

// Tokyo is removed and then added again as a new clock. Restoring the removed one would list the
// same place twice, so the undo leaves the list alone.
TEST(FeatureSettingActions, UndoingARemovalAfterTheSameCityCameBackRestoresNothing) {
    ActionsFixture fixture;
    auto ids = fixture.addThreeClocks();
    fixture.actions.removeWorldClock(ids[0], fixture.undo);
    fixture.actions.addWorldClock(testing::tokyo());
    auto before = fixture.order();
    fixture.undo->undo();
    EXPECT_EQ(fixture.order(), before);
}

// The undo manager outlives the actions object here. Its steps must go when that object is
// destroyed, because undoing one later would need an object that no longer exists.
TEST(FeatureSettingActions, UndoStepsLeaveWithTheActionsObject) {
    PreferencesFixture base;
    RecordingProductTelemetry telemetry;
    auto undo = std::make_shared<platform::UndoManager>();
    base.preferences().addWorldClock(testing::tokyo());
    auto id = base.preferences().worldClocks.value().front().id;
    {
        // The inner scope ends the life of the actions object while the undo manager is still held
        // outside.
        FeatureSettingActions actions(base.preferences(), nullptr, telemetry);
        actions.removeWorldClock(id, undo);
        EXPECT_TRUE(undo->canUndo());
    }
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace
}  // namespace pelorix

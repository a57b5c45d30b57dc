/*
 * Follows fan control through enabling, startup, releases, failures, sleep and termination, and
 * checks what is left in the saved record. Requests run through the model on the harness queue,
 * and administration is done one step at a time, so a release whose reply is held back shows what
 * waits and what is refused. The helper's call log shows whether the fans were really given back,
 * and the failure and preset show whether the model believes it. The record tests start from
 * encoded state, because repair happens while it is loaded.
 */
#include <gtest/gtest.h>

#include "Pelorix/fan-control/FanControlRecord.h"
#include "tests/Pelorix/fan-engine/FanEngineTestSupport.h"

// Enabling, reconnecting, the operation queue, releases, failures, termination and the record.

namespace pelorix::testing {
namespace {

// Taking the string alternative throws if encoding reported an error, so a bad fixture fails the
// test at once. The decoding helper relies on the same behaviour.
std::string encoded(const FanControlRecord& record) {
    return std::get<std::string>(encodeFanControlRecord(record));
}

FanControlRecord decoded(const std::string& json) {
    return std::get<FanControlRecord>(decodeFanControlRecord(json));
}

// The binding repeats the fan, the sensor and the speed range next to the curve, so the fixture
// describes a complete saved curve and only its restoration state varies.
SavedFanCurve savedCurve(const std::string& fanID, FanCurveRestoration restoration) {
    return SavedFanCurve{FanTemperatureCurve{"smc:TCMz", 60, 90},
                         FanCurveBinding{"machine-1", fanID, "smc:TCMz", "CPU Die", 0, fanMinimum, fanMaximum},
                         restoration};
}

// The path is explanation, acceptance, a failed enable step, then release and the preference
// switched off. The release runs although no fan was driven, so the count goes from 1 to 2 on the
// second enable.
TEST(FanControlEnablingTest, EveryEnableEndsUnavailableWithThePreferenceOffAndTheFansReleased) {
    EngineHarness h;
    h.run(h.model->setFanControlEnabled(true));
    EXPECT_TRUE(h.model->showsFanControlExplanation()) << "the first enable only explains";
    EXPECT_TRUE(h.helper->calls.empty());

    h.preferences->fanControlEnabled.set(true);  // as the settings toggle leaves it
    h.run(h.model->acceptFanControlExplanation());
    // Acceptance is checked in the live preference and in the store behind it, since it has to
    // last beyond this model.
    EXPECT_TRUE(h.preferences->fanControlExplanationAccepted.value());
    EXPECT_TRUE(h.preferences->store().fanControlExplanationAccepted());
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::unavailable);
    EXPECT_FALSE(h.model->isEnablingFanControl());
    EXPECT_FALSE(h.preferences->fanControlEnabled.value());
    EXPECT_EQ(h.helper->calls, std::vector<std::string>{"releaseAll"});
    EXPECT_EQ(h.model->pendingAdministration(), 0);

    // Accepted once: the next enable goes straight to the (failing) enable step.
    h.run(h.model->setFanControlEnabled(true));
    EXPECT_FALSE(h.model->showsFanControlExplanation());
    EXPECT_EQ(h.helper->count("releaseAll"), 2u);
}

// Acceptance counts only while the explanation is shown. An enable request during a release is
// dropped and not queued, so not even the explanation appears.
TEST(FanControlEnablingTest, EnableIsIgnoredWhileAdministrationRunsAndAcceptNeedsTheExplanation) {
    EngineHarness h;
    h.run(h.model->acceptFanControlExplanation());
    EXPECT_FALSE(h.preferences->fanControlExplanationAccepted.value()) << "nothing shown, nothing accepted";

    auto release = h.startHeldReleaseAll();
    EXPECT_EQ(h.model->pendingAdministration(), 1);
    h.run(h.model->setFanControlEnabled(true));
    EXPECT_FALSE(h.model->showsFanControlExplanation());
    EXPECT_FALSE(h.model->isEnablingFanControl());
    h.helper->heldReleases.front()->send();
    h.queue.runUntilIdle();
    EXPECT_TRUE(release.isDone());
    EXPECT_EQ(h.model->pendingAdministration(), 0);
}

// A stored preference does not restore control by itself: startup switches it off when the helper
// is not installed, and does so without publishing a failure.
TEST(FanControlEnablingTest, StartSwitchesAStoredPreferenceOffAndFindsTheHelperNotInstalled) {
    EngineHarness h;
    h.preferences->fanControlEnabled.set(true);
    h.model->start();
    h.queue.runUntilIdle();
    EXPECT_TRUE(h.model->isStarted());
    EXPECT_FALSE(h.preferences->fanControlEnabled.value());
    EXPECT_EQ(h.model->fanControlHelperStatus(), FanControlHelperStatus::notInstalled);
    EXPECT_EQ(h.model->fanControlFailure(), std::nullopt);
    EXPECT_EQ(h.model->coolingStatusText(), "Automatic is active");
    h.model->start();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.model->pendingAdministration(), 0) << "a second start changes nothing";

    // Without a helper there is nothing to start, and the model must not claim that it has
    // started.
    EngineHarness withoutHelper(false);
    withoutHelper.model->start();
    EXPECT_FALSE(withoutHelper.model->isStarted());
}

// Disabling asks for a release without first looking for active control.
TEST(FanControlEnablingTest, DisablingClosesCustomStopsCurvesAndReleasesEvenWhenNothingWasOn) {
    EngineHarness h;
    h.run(h.model->setFanControlEnabled(false));
    EXPECT_EQ(h.helper->calls, std::vector<std::string>{"releaseAll"});
    EXPECT_FALSE(h.model->isEditingCustomCooling());
}

// Both releases are counted as pending from the start, but only one command is with the helper.
// The second is sent after the first reply, so the pending preset must last until the count
// reaches zero.
TEST(FanControlQueueTest, TwoReleasesRunInOrderAndThePendingPresetLastsUntilTheSecondEnds) {
    EngineHarness h;
    h.helper->holdReleaseAll = true;
    std::vector<int> finished;
    // The model and the log are parameters, not captures, because a coroutine copies its
    // parameters into its frame. Captures would belong to the temporary lambda, which is gone
    // before the coroutine resumes.
    auto first = platform::spawn(h.queue, [](SensorsViewModel* m, std::vector<int>* log) -> platform::Task<void> {
        (void)co_await m->releaseAllToAutomatic();
        log->push_back(1);
    }(h.model.get(), &finished));
    auto second = platform::spawn(h.queue, [](SensorsViewModel* m, std::vector<int>* log) -> platform::Task<void> {
        (void)co_await m->releaseAllToAutomatic();
        log->push_back(2);
    }(h.model.get(), &finished));
    h.queue.runUntilIdle();
    ASSERT_EQ(h.helper->heldReleases.size(), 1u) << "the second waits for the first";
    EXPECT_EQ(h.model->pendingAdministration(), 2);
    EXPECT_EQ(h.model->pendingFanReleases(), 2);

    h.helper->heldReleases[0]->send();
    h.queue.runUntilIdle();
    EXPECT_EQ(finished, std::vector<int>{1});
    EXPECT_EQ(h.model->pendingCoolingPreset(), CoolingPreset::automatic);
    ASSERT_EQ(h.helper->heldReleases.size(), 2u);
    h.helper->heldReleases[1]->send();
    h.queue.runUntilIdle();
    EXPECT_EQ(finished, (std::vector<int>{1, 2}));
    EXPECT_EQ(h.model->pendingCoolingPreset(), std::nullopt);
    EXPECT_EQ(h.model->pendingAdministration(), 0);
    EXPECT_EQ(h.model->pendingFanReleases(), 0);
}

// Losing the connection, timing out and failing to release leave the fans' state unknown, and a
// confirmed release settles that. The other three describe problems a release does not solve, so
// they stay visible.
TEST(FanControlFailureTest, ASuccessfulReleaseClearsOnlyTheUnconfirmingFailures) {
    struct Case {
        FanControlFailure published;
        bool cleared;
    };
    const Case cases[] = {{FanControlFailure::connectionLost, true}, {FanControlFailure::timedOut, true},
                          {FanControlFailure::releaseFailed, true},  {FanControlFailure::invalidRange, false},
                          {FanControlFailure::storageFailed, false}, {FanControlFailure::unavailable, false}};
    for (const auto& c : cases) {
        EngineHarness h;
        h.makeReady();
        // Publish the failure the way a failing operation does.
        h.helper->holdFailure = c.published;
        h.run(h.model->holdFan("smc:F0", 3000, true));
        // The failure must still be published after the hold's own handling, or the comparison
        // after the release would prove nothing.
        ASSERT_EQ(h.model->fanControlFailure(), c.published);
        h.helper->holdFailure.reset();
        EXPECT_TRUE(h.run(h.model->releaseAllToAutomatic()));
        EXPECT_EQ(h.model->fanControlFailure().has_value(), !c.cleared) << failureText(c.published);
    }
}

// A release that times out is published as a failed release, whatever the helper's own reason.
// Held speeds are dropped since they can no longer be vouched for, but the preset stays Custom
// because the return to Automatic was not confirmed.
TEST(FanControlFailureTest, AFailingReleaseDisconnectsKeepsThePresetAndReportsFalse) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->holdFan("smc:F0", 3000, true));
    ASSERT_EQ(h.model->manualFanSpeeds().at("smc:F0"), 3000);
    ASSERT_EQ(h.model->activeCoolingPreset(), CoolingPreset::custom);
    h.helper->releaseAllFailure = FanControlFailure::timedOut;
    EXPECT_FALSE(h.run(h.model->releaseAllToAutomatic()));
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::releaseFailed);
    EXPECT_EQ(h.helper->disconnects, 1);
    EXPECT_TRUE(h.model->manualFanSpeeds().empty());
    EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::custom);
    EXPECT_EQ(h.model->coolingStatusText(), "System control unconfirmed");
}

// The failed release replaces the enable step's own failure as the more serious one. The
// preference must still be switched off, so switching it off cannot depend on the release
// succeeding.
TEST(FanControlFailureTest, AFailureDuringEnablingSwitchesThePreferenceOffEvenWhenTheReleaseFails) {
    EngineHarness h;
    h.preferences->fanControlExplanationAccepted.set(true);
    h.preferences->fanControlEnabled.set(true);
    h.helper->releaseAllFailure = FanControlFailure::releaseFailed;
    h.run(h.model->setFanControlEnabled(true));
    EXPECT_FALSE(h.preferences->fanControlEnabled.value());
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::releaseFailed);
    EXPECT_EQ(h.helper->disconnects, 1);
}

// With the connection gone no command could be answered, so the model clears its own state and
// sends nothing. The fan then reads as unconfirmed, not as automatic.
TEST(FanControlFailureTest, ALostConnectionDropsEveryControlStateWithoutAskingTheHelper) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->holdFan("smc:F0", 3000, true));
    const auto callsBefore = h.helper->calls.size();
    h.helper->connectionLost();
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::connectionLost);
    EXPECT_TRUE(h.model->manualFanSpeeds().empty());
    EXPECT_TRUE(h.model->activeCurves().empty());
    EXPECT_EQ(h.helper->calls.size(), callsBefore);
    EXPECT_EQ(h.model->fanControlStateText("smc:F0"), "Unconfirmed");
}

// Termination, a repeated call and a later stop share one release and one disconnect. Without a
// helper the model still enters the terminating state.
TEST(FanControlTerminationTest, TerminationReleasesOnceAndDisconnects) {
    EngineHarness h;
    h.run(h.model->prepareForTermination());
    EXPECT_TRUE(h.model->isTerminating());
    EXPECT_EQ(h.helper->calls, std::vector<std::string>{"releaseAll"});
    EXPECT_EQ(h.helper->disconnects, 1);
    h.run(h.model->prepareForTermination());
    EXPECT_EQ(h.helper->disconnects, 1) << "a second call returns at once";
    h.model->stop();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.helper->count("releaseAll"), 1u) << "stop after termination began releases nothing more";

    EngineHarness alone(false);
    alone.run(alone.model->prepareForTermination());
    EXPECT_TRUE(alone.model->isTerminating());
    EXPECT_FALSE(alone.model->isMonitoringControl());
}

// Sleep moves the epoch 1 ms past the present, so a reading taken up to that moment cannot start a
// curve after waking. Together the two sleep steps send one release.
TEST(FanControlSleepTest, SleepReleasesMovesTheEpochAndReadinessWaitsForAFreshSample) {
    EngineHarness h;
    h.makeReady();
    ASSERT_TRUE(h.model->isFanControlReady());
    h.run(h.model->holdFan("smc:F0", 3000, true));
    h.model->systemWillSleep();
    EXPECT_EQ(h.model->coolingPresetMessage(),
              "Fixed speeds returned to Automatic. Eligible curves resume with fresh readings.");
    EXPECT_EQ(h.model->curveInputEpoch(), h.now + 1);
    EXPECT_FALSE(h.model->isFanControlReady());
    h.run(h.model->prepareForSleep());
    EXPECT_EQ(h.helper->count("releaseAll"), 1u) << "the second sleep step still releases";
    // Readiness returns with the next published sample; the user does not have to enable fan
    // control again.
    h.publish(2, h.now);
    EXPECT_TRUE(h.model->isFanControlReady());
}

// Both fans were still listed as under control. The eligible curve becomes interrupted, while the
// fault keeps its more specific reason. Until a release succeeds, the model reports control as
// unconfirmed; success empties the list, also in storage.
TEST(FanControlRecordTest, LoadingRepairsCurvesOfFansLeftUnderControl) {
    FanControlRecord stored;
    stored.curves["smc:F0"] = savedCurve("smc:F0", FanCurveRestoration::eligible);
    stored.curves["smc:F1"] = savedCurve("smc:F1", FanCurveRestoration::fault);
    stored.unfinishedFanIDs = {"smc:F0", "smc:F1"};
    EngineHarness h(true, encoded(stored));
    EXPECT_EQ(h.model->curveRecord().curves.at("smc:F0").restoration, FanCurveRestoration::interrupted);
    EXPECT_EQ(h.model->curveRecord().curves.at("smc:F1").restoration, FanCurveRestoration::fault);
    EXPECT_TRUE(h.model->initialReleaseUnconfirmed());
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::releaseFailed);
    EXPECT_TRUE(h.helper->controlRequested);
    EXPECT_EQ(decoded(h.storedRecord()), h.model->curveRecord()) << "the repair is saved";
    EXPECT_EQ(h.model->coolingStatusText(), "System control unconfirmed");

    EXPECT_TRUE(h.run(h.model->releaseAllToAutomatic()));
    EXPECT_FALSE(h.model->initialReleaseUnconfirmed());
    EXPECT_TRUE(decoded(h.storedRecord()).unfinishedFanIDs.empty());
}

// The curve is eligible and no fan is listed as unfinished, so loading has nothing to change and
// must not touch the file.
TEST(FanControlRecordTest, ARecordThatNeedsNoRepairIsNotRewritten) {
    FanControlRecord stored;
    stored.curves["smc:F0"] = savedCurve("smc:F0", FanCurveRestoration::eligible);
    EngineHarness h(true, encoded(stored));
    EXPECT_EQ(h.records.writes, 0);
    EXPECT_TRUE(h.model->hasLoadedCurveRecord());
}

TEST(FanControlRecordTest, StopsBeforeTheLoadApplyToTheLoadedRecordAndNothingIsSavedBeforeIt) {
    FanControlRecord stored;
    stored.curves["smc:F0"] = savedCurve("smc:F0", FanCurveRestoration::eligible);
    stored.curves["smc:F1"] = savedCurve("smc:F1", FanCurveRestoration::interrupted);
    stored.customCurves = SavedFanCurves{{"smc:F0", savedCurve("smc:F0", FanCurveRestoration::eligible)}};
    EngineHarness h(true, encoded(stored));
    // A second model over a store that cannot be read at first.
    h.records.failReads = true;
    auto store = std::make_shared<UserDefaultsAppPreferencesStore>(std::make_shared<platform::InMemoryUserDefaults>(),
                                                                   std::filesystem::path("/state/FanControlState.json"),
                                                                   h.records.access());
    AppPreferences preferences(store, std::make_shared<NoLaunchAtLogin>());
    auto model = std::make_shared<SensorsViewModel>(SensorsViewModel::Dependencies{
        .mainQueue = h.queue,
        .appPreferences = &preferences,
        .fanController = h.helper,
        .settleDelay = std::chrono::milliseconds(300),
        .productTelemetry = nullptr,
        .machineID = std::nullopt,
        .hardwareModel = std::nullopt,
        .now = {},
        .thermalPressure = {},
        .controlHealthScheduler = nullptr,
        .showFanControlSettings = {},
        .announce = {},
    });
    EXPECT_EQ(model->fanControlFailure(), FanControlFailure::storageFailed);
    EXPECT_FALSE(model->hasLoadedCurveRecord());

    const int writesBefore = h.records.writes;
    // The stop has to be remembered, not saved: writing now would replace the unread curves with
    // an incomplete record.
    h.run(model->setFanControlEnabled(false));  // stops every curve before any load
    EXPECT_EQ(h.records.writes, writesBefore) << "no save before the load";
    EXPECT_EQ(model->fanControlFailure(), FanControlFailure::storageFailed);

    h.records.failReads = false;
    // The retry reads the record and then applies the remembered stop, so the eligible and the
    // interrupted curve both end as stopped. The custom set keeps its eligible entry.
    h.run(model->retryFanControl());
    ASSERT_TRUE(model->hasLoadedCurveRecord());
    EXPECT_EQ(model->curveRecord().curves.at("smc:F0").restoration, FanCurveRestoration::stopped);
    EXPECT_EQ(model->curveRecord().curves.at("smc:F1").restoration, FanCurveRestoration::stopped);
    EXPECT_EQ(model->curveRecord().customCurves->at("smc:F0").restoration, FanCurveRestoration::eligible)
        << "custom curves are never repaired";
    EXPECT_EQ(model->fanControlFailure(), std::nullopt) << "the reconnect saved again and cleared the failure";
}

}  // namespace
}  // namespace pelorix::testing

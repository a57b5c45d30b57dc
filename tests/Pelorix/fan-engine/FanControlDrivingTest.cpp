/*
 * Drives the sensors model through a harness whose helper records commands, and compares that call
 * log with the state and texts the model publishes. Most tests make the harness ready, run a
 * request on the shared queue, then read back held speeds, active curves, the saved record and the
 * cooling status. Time is the harness clock, so age limits can be tested to the millisecond. Holds
 * and curve sessions come first, then the presets and custom edits built from the same commands,
 * then the rows, sample ingestion and navigation that depend on the resulting state.
 */
#include <gtest/gtest.h>

#include "tests/Pelorix/fan-engine/FanEngineTestSupport.h"

// Holds, curve sessions, the update pass and the presets, through the test seam that reports
// the helper installed.

namespace pelorix::testing {
namespace {

// With the range 1200 to 5900, a request for 100 is sent as 1200 and one for 9000 as 5900, while
// 3000 passes unchanged. The clamped value is also the one the model remembers, so the display
// agrees with the command.
TEST(FanHoldTest, SpeedsAreClampedIntoTheFansRange) {
    struct Case {
        std::int64_t requested;
        std::int64_t sent;
    };
    for (const Case c : {Case{100, fanMinimum}, Case{9000, fanMaximum}, Case{3000, 3000}}) {
        // A new harness for each case keeps an earlier hold from satisfying the checks on the call
        // log, the preset and the record.
        EngineHarness h;
        h.makeReady();
        h.run(h.model->holdFan("smc:F1", c.requested, true));
        EXPECT_EQ(h.helper->calls.back(), "hold 1 " + std::to_string(c.sent));
        EXPECT_EQ(h.model->manualFanSpeeds().at("smc:F1"), c.sent);
        EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::custom) << "a hold outside a preset is Custom";
        // The saved entry must outlive an interrupted run: the next load reads this list to learn
        // which fans may still be under control.
        EXPECT_TRUE(h.model->curveRecord().unfinishedFanIDs.contains("smc:F1")) << "listed before it was sent";
    }
}

// A hold needs an id that maps to a helper fan number and a fan present in the current sample. The
// zero-padded "smc:F01" is present but does not map, and "smc:F7" has the right form but is
// absent.
TEST(FanHoldTest, UnknownOrOddFansAndUnreadyStatesSendNothing) {
    EngineHarness h;
    h.makeReady({fan("smc:F0"), Fan{"smc:F01", "Odd", 2000, 1200, 5900}});
    h.run(h.model->holdFan("smc:F01", 3000, true));
    h.run(h.model->holdFan("smc:F7", 3000, true));
    EXPECT_TRUE(h.helper->calls.empty());
    // A refused request must leave no draft speed behind, or the fan would keep showing a speed
    // that was not sent.
    EXPECT_TRUE(h.model->draftFanSpeeds().empty());

    // The preference and the helper status stay as they were. Replacing the sample with the
    // collecting state is enough to withdraw readiness, so the same kind of request for the valid
    // fan F0 now stops before the helper.
    h.model->publish(SensorsState::collecting());
    h.run(h.model->holdFan("smc:F0", 3000, true));
    EXPECT_TRUE(h.helper->calls.empty()) << "not ready without a valid sample";
}

// A refused hold is followed by a release of every fan, because after a failed command the model
// no longer relies on what the fans are doing. That release succeeds, yet the failure stays
// published so the user can see why cooling stopped.
TEST(FanHoldTest, TheHelpersRefusalEndsInFailureHandlingAndRelease) {
    EngineHarness h;
    h.makeReady();
    h.helper->holdFailure = FanControlFailure::unavailable;  // the helper's real answer
    h.run(h.model->holdFan("smc:F0", 3000, true));
    EXPECT_EQ(h.helper->calls, (std::vector<std::string>{"hold 0 3000", "releaseAll"}));
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::unavailable);
    EXPECT_TRUE(h.model->manualFanSpeeds().empty());
    EXPECT_TRUE(h.model->draftFanSpeeds().empty());
    EXPECT_EQ(h.model->coolingStatusText(), "Custom cooling stopped");
}

// Both requests are spawned before the queue is drained. The one for 2000 finishes without sending
// because 4000 has replaced it, so the fan does not pass through an outdated speed.
TEST(FanHoldTest, ANewerRequestSupersedesAQueuedOne) {
    EngineHarness h;
    h.makeReady();
    auto first = platform::spawn(h.queue, h.model->holdFan("smc:F0", 2000, true));
    auto second = platform::spawn(h.queue, h.model->holdFan("smc:F0", 4000, true));
    h.queue.runUntilIdle();
    EXPECT_TRUE(first.isDone());
    EXPECT_TRUE(second.isDone());
    EXPECT_EQ(h.helper->calls, std::vector<std::string>{"hold 0 4000"});
    EXPECT_EQ(h.model->manualFanSpeeds().at("smc:F0"), 4000);
    EXPECT_TRUE(h.model->draftFanSpeeds().empty());
}

TEST(FanHoldTest, CancellingHoldsBeforeTheirTurnSendsNothing) {
    EngineHarness h;
    h.makeReady();
    // The helper keeps the reply to this release open, so administration is still in flight when
    // the hold below arrives.
    auto release = h.startHeldReleaseAll();
    // Administration in flight refuses holds at once.
    h.run(h.model->holdFan("smc:F0", 3000, true));
    EXPECT_TRUE(h.model->draftFanSpeeds().empty());
    // Letting the release finish and draining the queue shows that the hold was dropped, not
    // merely postponed until the release ended.
    h.helper->heldReleases.front()->send();
    h.queue.runUntilIdle();
    EXPECT_TRUE(release.isDone());
    EXPECT_EQ(h.helper->count("hold"), 0u);
}

// A helper whose first curve update is carried out; the real helper fails it.
TEST(FanCurveTest, StartChecksRefuseInvalidInputWithTheNotice) {
    // The age is the number of milliseconds the clock moves after the sample was published; the
    // start and full values are the curve's two temperatures.
    struct Case {
        const char* what;
        std::string source;
        double start;
        double full;
        std::int64_t age;
        bool started;
    };
    // The rows sit on both sides of the limits: the start must differ from the full-speed
    // temperature, full speed must be below 150, the source must not be blank, and the reading
    // must be younger than 15000 ms.
    const Case cases[] = {
        {"equal temperatures", "smc:TCMz", 40, 40, 0, false},
        {"full speed 149.9", "smc:TCMz", 40, 149.9, 0, true},
        {"full speed 150", "smc:TCMz", 40, 150, 0, false},
        {"blank source", "   ", 40, 80, 0, false},
        {"reading 15000 ms old", "smc:TCMz", 40, 80, 15000, false},
        {"reading 14999 ms old", "smc:TCMz", 40, 80, 14999, true},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        h.makeReady();
        // Only the clock moves and no new sample follows, so the existing reading becomes exactly
        // this much older.
        h.now += c.age;
        const bool started = h.run(h.model->applyTemperatureCurve("smc:F0", c.source, c.start, c.full, false));
        EXPECT_EQ(started, c.started) << c.what;
        if (!c.started) {
            // Refused input is reported as a notice on the fan concerned. The check runs before a
            // session is begun, so there is nothing to release afterwards.
            EXPECT_EQ(h.model->curveNotices().at("smc:F0"),
                      "Choose a readable source and valid temperatures before applying.")
                << c.what;
            EXPECT_TRUE(h.helper->calls.empty()) << c.what;
        }
    }
}

// Age and epoch are separate conditions. A reading taken 1 ms before the epoch is refused however
// recent it is, which keeps readings from before a sleep from starting a curve, since sleeping
// moves the epoch forward.
TEST(FanCurveTest, AReadingFromBeforeTheEpochIsRefusedEvenWhenFresh) {
    EngineHarness h;
    // Readiness is set up by hand so that the sample from before the epoch is the only one the
    // model has received.
    h.preferences->fanControlEnabled.set(true);
    h.model->setFanControlHelperStatusForTesting(FanControlHelperStatus::installed);
    h.publish(1, h.model->curveInputEpoch() - 1);
    EXPECT_FALSE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
}

// The fan starts under a fixed speed to show the handover: the curve session begins directly after
// the hold, without a release in between, and the manual entry goes once the curve is running.
TEST(FanCurveTest, AStartSendsTheFirstUpdateWithTheCaptureAndBecomesActive) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->holdFan("smc:F0", 3000, true));
    h.model->setFanControlHelperStatusForTesting(FanControlHelperStatus::installed);
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    // The size is asserted first because the next checks index into the log: 0 is the hold, 1 the
    // begin and 2 the first update.
    ASSERT_GE(h.helper->calls.size(), 3u);
    EXPECT_EQ(h.helper->calls[1], "begin 0");
    // The update carries the session number, a sequence that starts at 1, and the time of the
    // capture behind it, here the clock's starting value of 100000. The speed is left out of the
    // comparison.
    EXPECT_TRUE(h.helper->calls[2].starts_with("update 0 session 7 seq 1 at 100000 rpm "));
    ASSERT_TRUE(h.model->activeCurves().contains("smc:F0"));
    EXPECT_FALSE(h.model->manualFanSpeeds().contains("smc:F0")) << "the curve replaced the fixed speed";
    EXPECT_FALSE(h.model->curveNotices().contains("smc:F0"));
    EXPECT_EQ(h.model->curveSourceText("smc:F0"), "CPU Die \u00b7 70.0\u00b0C");
    // The row is built from the fan passed in combined with the model's control state, so it
    // reports the curve without a new sample.
    const auto row = h.model->fanControlRow(fan("smc:F0"));
    EXPECT_EQ(row.mode, FanControlMode::curve);
    EXPECT_TRUE(row.statusText.starts_with("Curve \u00b7 Target "));
    EXPECT_EQ(h.model->presentation().tooltip.ends_with("; Fans: Temperature Curve"), true);
}

// The first update belongs to the start. When it is refused, the whole request returns false, the
// fans are released and no curve stays active.
TEST(FanCurveTest, TheHelpersRefusedFirstUpdateEndsInRelease) {
    EngineHarness h;
    h.makeReady();
    h.helper->updateFailure = FanControlFailure::unavailable;
    EXPECT_FALSE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::unavailable);
    EXPECT_EQ(h.helper->calls.back(), "releaseAll");
    EXPECT_TRUE(h.model->activeCurves().empty());
}

// Stopping one curve releases just that fan, as "release 0", and leaves other fans alone. The
// restoration value passed in selects the notice the user sees, and the fan leaves the unfinished
// list once it is released.
TEST(FanCurveTest, StoppingMarksTheSavedCurveAndReleasesTheFan) {
    EngineHarness h;
    h.makeReady();
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    h.run(h.model->stopCurve("smc:F0", FanCurveRestoration::hardwareChanged));
    EXPECT_EQ(h.helper->calls.back(), "release 0");
    EXPECT_FALSE(h.model->activeCurves().contains("smc:F0"));
    EXPECT_EQ(h.model->curveNotices().at("smc:F0"),
              "Control hardware changed. Review the source and temperatures, then apply again.");
    EXPECT_FALSE(h.model->curveRecord().unfinishedFanIDs.contains("smc:F0"));

    // "smc:F12" maps to no helper fan, so there is nothing to release and the stop publishes a
    // failure instead of passing silently.
    h.run(h.model->stopCurve("smc:F12", FanCurveRestoration::fault));
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::unavailable) << "no such helper fan";
}

// A pass sends an update only for a capture that has not been used, and checks its age against the
// clock. The captures here are at 100000, 103000, 108001 and 128000; the last is exactly 15000 ms
// old when it arrives and ends the curve.
TEST(CurveUpdatePassTest, FreshCapturesAreSentOnceAndStaleOnesStopTheCurve) {
    EngineHarness h;
    h.makeReady();
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    const auto sentAfterStart = h.helper->count("update");

    // No sample has arrived since the start, so this pass finds the capture that the first update
    // already used.
    h.model->scheduleCurveUpdate();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.helper->count("update"), sentAfterStart) << "the same capture is never sent twice";

    h.now += 3000;
    h.publish(2, h.now);  // ingestion asks for a pass
    EXPECT_EQ(h.helper->count("update"), sentAfterStart + 1);
    // The session number stays 7 while the sequence rises to 2, so the updates of one session
    // remain in order.
    EXPECT_TRUE(h.helper->calls.back().starts_with("update 0 session 7 seq 2 at 103000"));

    // The clock reaches 123000 and the capture is dated 108001, which is later than the previous
    // one and 14999 ms old, just inside the limit.
    h.now += 20000;
    h.publish(3, h.now - 14999);
    EXPECT_EQ(h.helper->count("update"), sentAfterStart + 2) << "14999 ms old is still used";
    // At 143000 a capture from 128000 has reached the limit. It stops the curve rather than being
    // skipped, so a fan is not left following an outdated temperature.
    h.now += 20000;
    h.publish(4, h.now - 15000);
    EXPECT_FALSE(h.model->activeCurves().contains("smc:F0")) << "15000 ms old stops the curve";
    EXPECT_EQ(h.model->curveNotices().at("smc:F0"), "Curve stopped after a control fault. Apply it again to resume.");
}

// The first request creates the task and later ones only leave a mark for it, so a burst of
// samples cannot pile up passes. Once the queue is idle, both the task and the mark must be gone,
// or a later request could be lost.
TEST(CurveUpdatePassTest, RequestsDuringAPassCoalesceIntoOneMorePass) {
    EngineHarness h;
    h.makeReady();
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    h.model->scheduleCurveUpdate();
    EXPECT_TRUE(h.model->hasCurveUpdateTask());
    h.model->scheduleCurveUpdate();
    h.model->scheduleCurveUpdate();
    h.queue.runUntilIdle();
    EXPECT_FALSE(h.model->hasCurveUpdateTask());
    EXPECT_FALSE(h.model->curveUpdateRequested());

    // Termination has released the fans by now. A pass accepted after that could take control of a
    // fan again with nothing left to release it.
    h.run(h.model->prepareForTermination());
    h.model->scheduleCurveUpdate();
    EXPECT_FALSE(h.model->curveUpdateRequested()) << "nothing is recorded while terminating";
    EXPECT_FALSE(h.model->hasCurveUpdateTask());
}

// Two curves are active, so a pass that carried on would send two updates. A failed release means
// control is unconfirmed, so the pass stops at the first reply and failure handling drops both
// curves.
TEST(CurveUpdatePassTest, AReleaseFailedReplyEndsThePassThroughFailureHandling) {
    EngineHarness h;
    h.makeReady();
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F1", "smc:TCMz", 40, 80, false)));
    // The failure is set after both starts, since their own first updates have to succeed.
    h.helper->updateFailure = FanControlFailure::releaseFailed;
    h.now += 3000;
    // Clearing the log makes the count below cover this one pass and not the two starts.
    h.helper->calls.clear();
    h.publish(2, h.now);
    EXPECT_EQ(h.helper->count("update"), 1u) << "the second curve is not updated in that pass";
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::releaseFailed);
    EXPECT_TRUE(h.model->activeCurves().empty());
}

// With no fan held and no curve active there is nothing to give up, so pressure alone publishes no
// failure. The same condition during a curve does.
TEST(CurveUpdatePassTest, ThermalPressureFailsOnlyWhenSomethingIsDriven) {
    EngineHarness h;
    h.makeReady();
    h.thermalPressure = true;
    h.model->scheduleCurveUpdate();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.model->fanControlFailure(), std::nullopt);
    // Pressure is lifted for the start, so the next pass is the first to meet it with a curve
    // running.
    h.thermalPressure = false;
    ASSERT_TRUE(h.run(h.model->applyTemperatureCurve("smc:F0", "smc:TCMz", 40, 80, false)));
    h.thermalPressure = true;
    h.model->scheduleCurveUpdate();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::thermalPressure);
}

// Each step removes the reason just checked and uncovers the next: the preference, the helper
// setup, the fan ranges, then a fresh reading. The order matters because the user is shown one
// reason at a time.
TEST(CoolingPresetTest, AvailabilityReasonsInTheirOrder) {
    EngineHarness h;
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::automatic),
              "Enable Fan Control in Settings to choose a cooling preset.");
    h.preferences->fanControlEnabled.set(true);
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::fullBlast),
              "Finish Fan Control setup before choosing a cooling preset.");
    h.model->setFanControlHelperStatusForTesting(FanControlHelperStatus::installed);
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::gentle),
              "Cooling presets need a readable speed range for every fan.");
    h.publish(1, h.now);
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::gentle), std::nullopt);
    // At 15000 ms the sample is too old for a preset that runs on a temperature. Full Blast uses
    // fixed speeds and needs no sensor, so it stays available.
    h.now += 15000;
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::aggressive),
              "Waiting for a fresh reading from the preset\u2019s temperature sensor.");
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::fullBlast), std::nullopt);
}

// Full Blast is made of ordinary holds, one per fan at the top of its range. The pending preset is
// cleared when it becomes the active one.
TEST(CoolingPresetTest, FullBlastHoldsEveryFanAtItsMaximum) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->applyCoolingPreset(CoolingPreset::fullBlast));
    EXPECT_EQ(h.helper->calls, (std::vector<std::string>{"hold 0 5900", "hold 1 5900"}));
    EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::fullBlast);
    EXPECT_EQ(h.model->pendingCoolingPreset(), std::nullopt);
    EXPECT_EQ(h.model->coolingStatusText(), "Full Blast is active");
}

// The first refusal ends the preset, so the second fan is not tried. The release that follows
// succeeds, which is why the active preset can go back to Automatic.
TEST(CoolingPresetTest, TheRealHelpersRefusalEndsThePresetWithItsMessage) {
    EngineHarness h;
    h.makeReady();
    h.helper->holdFailure = FanControlFailure::unavailable;
    h.run(h.model->applyCoolingPreset(CoolingPreset::fullBlast));
    EXPECT_EQ(h.helper->count("hold"), 1u);
    EXPECT_EQ(h.model->fanControlFailure(), FanControlFailure::unavailable);
    EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::automatic);
}

// Unlike a hold, which is dropped during a release, a preset is remembered. The request returns
// with the choice queued, and the end of the release applies it and empties the queue.
TEST(CoolingPresetTest, APresetChosenDuringAReleaseWaitsForIt) {
    EngineHarness h;
    h.makeReady();
    auto release = h.startHeldReleaseAll();
    h.run(h.model->applyCoolingPreset(CoolingPreset::fullBlast));
    EXPECT_EQ(h.model->queuedCoolingPreset(), CoolingPreset::fullBlast);
    EXPECT_EQ(h.model->coolingPresetMessage(), "Waiting for Automatic before applying Full Blast.");
    h.helper->heldReleases.front()->send();
    h.queue.runUntilIdle();
    EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::fullBlast) << "applied once the release ended";
    EXPECT_EQ(h.model->queuedCoolingPreset(), std::nullopt);
}

// Gentle gives both fans the same curve, from 80 to 110 on one sensor, and saves those curves with
// the preset so the record describes what is running.
TEST(CoolingPresetTest, GentleRunsACurveOnEveryFanAndRecordsThePreset) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->applyCoolingPreset(CoolingPreset::gentle));
    EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::gentle);
    EXPECT_EQ(h.model->activeCurves().size(), 2u);
    EXPECT_EQ(h.model->curveRecord().preset, CoolingPreset::gentle);
    EXPECT_EQ(h.model->curveRecord().curves.at("smc:F1").curve, (FanTemperatureCurve{"smc:TCMz", 80, 110}));
    // The optional must hold a value even though no custom curve existed: an empty set records
    // that the earlier curves were set aside, which differs from having no set at all.
    ASSERT_TRUE(h.model->curveRecord().customCurves.has_value()) << "the earlier curves move to Custom's";
    EXPECT_TRUE(h.model->curveRecord().customCurves->empty());
    EXPECT_EQ(h.model->coolingStatusText(), "Gentle is active");
}

// Fan ids are checked for the whole machine before the first command. "smc:F10" has a valid range
// but no helper number; without the early check F0 would already run at full speed when F10 was
// refused.
TEST(CoolingPresetTest, OddFansAreRefusedBeforeAnythingIsSent) {
    EngineHarness h;
    h.makeReady({fan("smc:F0"), Fan{"smc:F10", "Fan X", 2000, 1200, 5900}});
    h.run(h.model->applyCoolingPreset(CoolingPreset::fullBlast));
    EXPECT_EQ(h.model->coolingPresetMessage(), "Full Blast needs a readable hardware range for every fan.");
    EXPECT_EQ(h.model->coolingPresetUnavailableReason(CoolingPreset::gentle),
              "Cooling presets need a readable speed range for every fan.");
    EXPECT_TRUE(h.helper->calls.empty());
}

// Announcements follow the status text, not each change of state. A repeated sample and a new
// message leave the text alone, and the several changes within one hold produce a single
// announcement.
TEST(CoolingPresetTest, TheStatusIsAnnouncedOnlyWhenItChanges) {
    EngineHarness h;
    h.makeReady();
    EXPECT_TRUE(h.announcements.empty()) << "construction and samples leave \"Automatic is active\"";
    h.publish(2, h.now);
    h.model->setCoolingPresetMessage("note");
    h.queue.runUntilIdle();
    EXPECT_TRUE(h.announcements.empty());
    h.run(h.model->holdFan("smc:F0", 3000, true));
    EXPECT_EQ(h.announcements, std::vector<std::string>{"Custom is active"}) << "many changes, one new status";
}

// The draft keeps speeds as typed text, so checking happens when the block reason is asked for and
// not while editing. A missing reason means the draft can be applied.
TEST(CustomCoolingTest, BlockReasonsNameTheFirstFailingFan) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->chooseCustomCooling(false));
    ASSERT_TRUE(h.model->isEditingCustomCooling());
    ASSERT_TRUE(h.model->customCoolingDraft());
    EXPECT_EQ(h.model->customCoolingDraft()->selectedFanID, "smc:F0");
    EXPECT_EQ(h.model->customCoolingDraft()->fans.at("smc:F0").rpm, "2000");
    EXPECT_EQ(h.model->customCoolingApplyBlockReason(), std::nullopt);

    // 1199 is one below the minimum and is refused. The next edit shows that 1200 itself is
    // allowed and that spaces around the number are ignored.
    h.model->modifyCustomCoolingDraft([](CustomCoolingDraft& draft) { draft.fans["smc:F1"].rpm = "1199"; });
    EXPECT_EQ(h.model->customCoolingApplyBlockReason(), "Fan 1: enter a speed from 1200 to 5900 RPM.");
    h.model->modifyCustomCoolingDraft([](CustomCoolingDraft& draft) { draft.fans["smc:F1"].rpm = " 1200 "; });
    EXPECT_EQ(h.model->customCoolingApplyBlockReason(), std::nullopt);
    // The draft must have an entry for each fan of the machine; a missing one is treated as
    // changed hardware, not as an invalid speed.
    h.model->modifyCustomCoolingDraft([](CustomCoolingDraft& draft) { draft.fans.erase("smc:F1"); });
    EXPECT_EQ(h.model->customCoolingApplyBlockReason(),
              "Fan hardware changed. Cancel and reopen Custom to review this computer\u2019s fans.");
}

// Fixed speeds go out as holds in fan order. Afterwards the record lists both fans as manual, and
// its running curves equal the custom set because Custom is now the active preset.
TEST(CustomCoolingTest, ApplyingFixedSpeedsRecordsEveryFanAsManual) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->chooseCustomCooling(false));
    h.model->modifyCustomCoolingDraft([](CustomCoolingDraft& draft) {
        draft.fans["smc:F0"].rpm = "2400";
        draft.fans["smc:F1"].rpm = "3600";
    });
    EXPECT_TRUE(h.run(h.model->applyCustomCooling()));
    EXPECT_EQ(h.helper->calls, (std::vector<std::string>{"hold 0 2400", "hold 1 3600"}));
    EXPECT_FALSE(h.model->isEditingCustomCooling());
    EXPECT_EQ(h.model->activeCoolingPreset(), CoolingPreset::custom);
    const auto& record = h.model->curveRecord();
    EXPECT_EQ(record.preset, CoolingPreset::custom);
    ASSERT_TRUE(record.customModes.has_value());
    EXPECT_EQ(record.customModes->at("smc:F0"), FanControlMode::manual);
    EXPECT_EQ(record.customModes->at("smc:F1"), FanControlMode::manual);
    EXPECT_EQ(record.curves, *record.customCurves);

    // Reopening shows the applied texts.
    h.run(h.model->chooseCustomCooling(false));
    EXPECT_EQ(h.model->customCoolingDraft()->fans.at("smc:F1").rpm, "3600");
    h.model->cancelCustomCooling();
    EXPECT_FALSE(h.model->isEditingCustomCooling());
}

// F0 keeps a fixed speed and F1 gets a curve, and only the curve's begin is made to fail. Custom
// applies as a whole or not at all, so every fan is released while the editor stays open with the
// user's entries.
TEST(CustomCoolingTest, AFailedFanReleasesEverythingAndKeepsTheDraft) {
    EngineHarness h;
    h.makeReady();
    h.run(h.model->chooseCustomCooling(false));
    h.model->modifyCustomCoolingDraft([](CustomCoolingDraft& draft) {
        draft.fans["smc:F1"].mode = CustomFanDraft::Mode::curve;
        draft.fans["smc:F1"].curveDraft.sourceID = "smc:TCMz";
        draft.fans["smc:F1"].curveDraft.startTemperature = "40";
        draft.fans["smc:F1"].curveDraft.fullSpeedTemperature = "80";
        draft.fans["smc:F1"].curveDraft.locale = "en_US";
    });
    h.helper->beginFailure = FanControlFailure::curveExpired;
    EXPECT_FALSE(h.run(h.model->applyCustomCooling()));
    EXPECT_EQ(h.model->coolingPresetMessage(),
              "Custom could not be applied. Your edits are kept; review the control status and try again.");
    EXPECT_TRUE(h.model->isEditingCustomCooling());
    EXPECT_EQ(h.helper->calls.back(), "releaseAll");
}

// The states are checked from weakest to strongest: automatic, then a manual hold, then a release
// in progress, which replaces the text for a fan that was not even held.
TEST(FanControlRowTest, StatusModeAndSpeedFollowThePrecedence) {
    EngineHarness h;
    h.makeReady();
    auto row = h.model->fanControlRow(fan("smc:F0", 1234.5));
    EXPECT_EQ(row.mode, FanControlMode::automatic);
    EXPECT_EQ(row.statusText, "Automatic");
    // The reading is rounded to the nearest whole number, with the half going up: 1234.5 becomes
    // 1235.
    EXPECT_EQ(row.rpm, 1235);
    EXPECT_TRUE(row.showsControls);
    // A reading of 250000 is not shown as a speed; the row falls back to the bottom of the range,
    // 1200.
    EXPECT_EQ(h.model->fanControlRow(fan("smc:F0", 250000)).rpm, fanMinimum);
    EXPECT_EQ(h.model->fanControlRow(Fan{"smc:F0", "Fan", 2000, std::nullopt, std::nullopt}).range, std::nullopt);

    h.run(h.model->holdFan("smc:F0", 3000, true));
    row = h.model->fanControlRow(fan("smc:F0"));
    EXPECT_EQ(row.mode, FanControlMode::manual);
    EXPECT_EQ(row.statusText, "Manual \u00b7 3000 RPM");
    EXPECT_EQ(h.model->fanControlStateText("smc:F0"), "3000 RPM");
    EXPECT_EQ(h.model->presentation().accessibilityLabel.ends_with("; Fans: Manual"), true);

    auto release = h.startHeldReleaseAll();
    row = h.model->fanControlRow(fan("smc:F1"));
    EXPECT_EQ(row.statusText, "Releasing to Automatic\u2026");
    EXPECT_EQ(row.notice, "Releasing to Automatic\u2026");
    EXPECT_EQ(h.model->fanControlStateText("smc:F1"), "Releasing\u2026");
    h.helper->heldReleases.front()->send();
    h.queue.runUntilIdle();
}

TEST(SensorIngestionTest, VanishedReadingsStayWithoutAValueAndNamesSortByNumber) {
    EngineHarness h;
    auto snapshot = machine(1, h.now);
    // Compared as plain text, "Core 10" would come before "Core 2"; the sort has to treat the
    // digits as a number.
    snapshot.sensors.push_back({"core10", "Core 10", TemperatureSensorCategory::cpu, 50, std::nullopt, std::nullopt});
    snapshot.sensors.push_back({"core2", "Core 2", TemperatureSensorCategory::cpu, 51, std::nullopt, std::nullopt});
    h.model->publish(SensorsState::known(snapshot));
    const auto& rows = h.model->sensorMeasurements();
    const auto position = [&rows](const std::string& id) {
        return std::find_if(rows.begin(), rows.end(), [&](const SensorMeasurement& m) { return m.id == id; }) -
               rows.begin();
    };
    EXPECT_LT(position("core2"), position("core10"));

    // This sample lacks both cores and fan F1. A temperature row stays without a value, while a
    // fan row is removed.
    auto fewer = machine(2, h.now, {fan("smc:F0")});
    h.model->publish(SensorsState::known(fewer));
    const auto* kept = findMeasurement(h.model->sensorMeasurements(), "core2");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->value.has_value());
    EXPECT_EQ(findMeasurement(h.model->sensorMeasurements(), "smc:F1"), nullptr) << "a vanished fan goes";
    EXPECT_TRUE(h.model->hasFanHardware());

    h.model->publish(SensorsState::unsupported());
    EXPECT_TRUE(h.model->sensorMeasurements().empty());
    EXPECT_TRUE(h.model->observedFans().empty());
    EXPECT_TRUE(h.model->hasFanHardware()) << "left as it was";
}

// A maximum of 100000 is still accepted and 100001 is not. Once the held fan can no longer be
// controlled, the whole machine is released, including F1, whose range is fine.
TEST(SensorIngestionTest, AHeldFanThatStopsBeingControllableReleasesEverything) {
    for (const double maximum : {100000.0, 100001.0}) {
        EngineHarness h;
        h.makeReady();
        h.run(h.model->holdFan("smc:F0", 3000, true));
        h.publish(2, h.now, {Fan{"smc:F0", "Fan 0", 2000, 1200, maximum}, fan("smc:F1")});
        EXPECT_EQ(h.helper->count("releaseAll"), maximum > 100000 ? 1u : 0u) << maximum;
    }
}

// Opening a page clears the search, but opening the page already shown does not, so typed text
// survives a repeated request. Going back with no page open does nothing.
TEST(SensorNavigationTest, DetailPagesAndTheMenuBarChoice) {
    EngineHarness h;
    h.publish(1, h.now);
    h.model->setSensorSearch("die");
    h.model->showSensorDetail("smc:TCMz");
    EXPECT_EQ(h.model->sensorSearch(), "");
    h.model->setSensorSearch("x");
    h.model->showSensorDetail("smc:TCMz");
    EXPECT_EQ(h.model->sensorSearch(), "x") << "the same page again changes nothing";
    h.model->navigateBack();
    EXPECT_EQ(h.model->selectedSensorDetailID(), std::nullopt);
    h.model->navigateBack();
    EXPECT_EQ(h.model->selectedSensorDetailID(), std::nullopt);

    // The hottest-temperature choice is stored as no selection, so a missing preference and this
    // choice mean the same thing.
    h.model->setMenuBarSensor(std::string(sensor_ids::hottestTemperature));
    EXPECT_EQ(h.model->menuBarPresentation().selectedSensorID, std::nullopt);
    EXPECT_EQ(h.preferences->selectedTemperatureSensorID.value(), std::nullopt);

    EXPECT_EQ(h.model->popoverContentSize(0).width, 320);
    EXPECT_LE(h.model->popoverContentSize(200).height, 200);
}

}  // namespace
}  // namespace pelorix::testing

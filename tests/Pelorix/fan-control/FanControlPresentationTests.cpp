/*
 * Checks the text, flags and menu entries derived from a fan-control model, and the actions that
 * feed back into it. The status, picker and sheet tests fill a FakeFanControlViewModel and build a
 * presentation from it, while the preview tests pass a curve, a speed range and a reading
 * directly. A presentation is a snapshot, so a test calls make again after changing the model.
 * Retrying puts its work on the fake's queue, so recorded calls are read after runUntilIdle; draft
 * edits take effect at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/CoolingPresetPickerPresentation.h"
#include "Pelorix/fan-control/CustomCoolingSheetPresentation.h"
#include "Pelorix/fan-control/FanControlStatusPresentation.h"
#include "Pelorix/fan-control/FanCurvePreviewModel.h"
#include "tests/Pelorix/fan-control/FakeFanControlViewModel.h"

namespace pelorix {
namespace {

using testing::editTwoFans;
using testing::FakeFanControlViewModel;
using testing::fan;
using Kind = FanControlStatusPresentation::Kind;
using Calls = std::vector<std::string>;

TEST(FanControlStatusPresentation, ShowsOneLineInOrderOfPrecedence) {
    struct Case {
        const char* name;
        std::function<void(FakeFanControlViewModel&)> set;
        Kind kind;
        std::string text;
    };
    // Precedence runs from awaiting approval through enabling, failure and restoring to the
    // disabled hint. For example, enabled = false with pending = automatic shows restoring, not
    // the hint. Only a pending return to automatic counts as restoring, so a pending gentle leaves
    // the line empty.
    const std::vector<Case> cases{
        {"on, installed, idle", [](auto&) {}, Kind::nothing, ""},
        {"off", [](auto& m) { m.enabled = false; }, Kind::disabledHint, std::string(fan_control_texts::disabledHint)},
        {"no preferences", [](auto& m) { m.enabled.reset(); }, Kind::disabledHint,
         std::string(fan_control_texts::disabledHint)},
        {"awaiting approval",
         [](auto& m) { m.enabling = true, m.helperStatus = FanControlHelperStatus::awaitingApproval; },
         Kind::awaitingApproval, "Awaiting approval in Login Items."},
        {"enabling hides a failure", [](auto& m) { m.enabling = true, m.failure = FanControlFailure::unavailable; },
         Kind::enabling, "Enabling Fan Control\u2026"},
        {"failure after switching on", [](auto& m) { m.enabled = false, m.failure = FanControlFailure::unavailable; },
         Kind::failure, "Fan Control unavailable. Try again or remove the helper."},
        {"failure beats restoring",
         [](auto& m) { m.failure = FanControlFailure::timedOut, m.pending = CoolingPreset::automatic; }, Kind::failure,
         "The Fan Control Helper did not respond. System control is unconfirmed; try again."},
        {"restoring while off", [](auto& m) { m.enabled = false, m.pending = CoolingPreset::automatic; },
         Kind::restoring, "Restoring system control\u2026"},
        {"another preset pending", [](auto& m) { m.pending = CoolingPreset::gentle; }, Kind::nothing, ""},
    };
    for (const auto& c : cases) {
        FakeFanControlViewModel model;
        c.set(model);
        auto status = FanControlStatusPresentation::make(model);
        EXPECT_EQ(status.kind, c.kind) << c.name;
        EXPECT_EQ(status.text, c.text) << c.name;
    }
    FakeFanControlViewModel busy;
    busy.administration = 1;
    busy.failure = FanControlFailure::storageFailed;
    EXPECT_FALSE(FanControlStatusPresentation::make(busy).buttonsEnabled);
}

TEST(FanControlActions, RetryReleasesEveryFanWhenTheFailureStays) {
    // Releasing the fans is the fallback after a retry: it must wait for the retry to end and look
    // at the failure that is left. If connectionLost turns into unavailable, both calls run; if
    // the failure clears, only the retry does.
    for (bool failureStays : {true, false}) {
        FakeFanControlViewModel model;
        model.failure = FanControlFailure::connectionLost;
        model.failureAfterRetry = failureStays ? std::optional(FanControlFailure::unavailable) : std::nullopt;
        fan_control_actions::retryRestoringSystemControl(model);
        EXPECT_TRUE(model.calls.empty());  // started, not run inline
        model.queue.runUntilIdle();
        EXPECT_EQ(model.calls, failureStays ? (Calls{"retry", "release all"}) : (Calls{"retry"}));
    }

    FakeFanControlViewModel model;
    model.showsExplanation = true;
    model.queued = CoolingPreset::gentle;
    model.message = "something";
    fan_control_actions::declineExplanation(model);
    // Declining clears all three values before the queue runs. It records no call either, which
    // the exact list below confirms.
    EXPECT_FALSE(model.showsExplanation);
    EXPECT_FALSE(model.queued);
    EXPECT_FALSE(model.message);
    fan_control_actions::acceptExplanation(model);
    fan_control_actions::cancelSetup(model);
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"accept explanation", "set enabled false"}));
}

TEST(CoolingPresetPickerPresentation, ShowsReasonsActivePresetAndPendingApply) {
    FakeFanControlViewModel model;
    model.active = CoolingPreset::gentle;
    // A reason disables that one entry and becomes its help text; an entry without one, such as
    // Full Blast, keeps its own description.
    model.unavailableReasons[CoolingPreset::aggressive] =
        "Waiting for a fresh reading from the preset\u2019s temperature sensor.";
    auto picker = CoolingPresetPickerPresentation::make(model);
    EXPECT_EQ(picker.menuLabel, "Gentle");
    EXPECT_EQ(picker.accessibilityValue, "Gentle");
    EXPECT_FALSE(picker.pendingText);
    EXPECT_TRUE(picker.menuEnabled);
    EXPECT_TRUE(picker.entries[1].checked);
    EXPECT_FALSE(picker.entries[2].enabled);
    EXPECT_EQ(picker.entries[2].help, model.unavailableReasons[CoolingPreset::aggressive]);
    EXPECT_TRUE(picker.entries[3].enabled);
    EXPECT_EQ(picker.entries[3].title, "Full Blast");
    EXPECT_EQ(picker.entries[3].help, "Maximum speed on every fan. Returns to Automatic after sleep or quit.");

    // While a preset is pending, the label stays on the active one, since the change has not taken
    // hold yet. The pending name goes to the accessibility value and, with an ellipsis, to the
    // pending text.
    model.pending = CoolingPreset::automatic;
    picker = CoolingPresetPickerPresentation::make(model);
    EXPECT_EQ(picker.menuLabel, "Gentle");
    EXPECT_EQ(picker.accessibilityValue, "Applying Automatic");
    EXPECT_EQ(picker.pendingText, "Applying Automatic\u2026");

    for (auto preset : allCoolingPresets)
        model.unavailableReasons[preset] = "Enable Fan Control in Settings to choose a cooling preset.";
    EXPECT_FALSE(CoolingPresetPickerPresentation::make(model).menuEnabled);

    EXPECT_EQ(CoolingPresetPickerPresentation::presetForSegment(0), CoolingPreset::automatic);
    EXPECT_EQ(CoolingPresetPickerPresentation::presetForSegment(4), CoolingPreset::custom);
    // An index of -1 or 5 gives no preset instead of being clamped to the nearest one.
    EXPECT_FALSE(CoolingPresetPickerPresentation::presetForSegment(-1));
    EXPECT_FALSE(CoolingPresetPickerPresentation::presetForSegment(5));
}

TEST(FanControlActions, CustomOpensTheEditorAndOtherPresetsApply) {
    FakeFanControlViewModel model;
    // Custom is not applied here: the choice is passed on with its flag, so both values are tried.
    // Full blast goes straight to apply, and the flag leaves no trace in its call.
    fan_control_actions::choosePreset(model, CoolingPreset::custom, true);
    fan_control_actions::choosePreset(model, CoolingPreset::custom, false);
    fan_control_actions::choosePreset(model, CoolingPreset::fullBlast, true);
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"choose custom true", "choose custom false", "apply fullBlast"}));
}

TEST(FanCurvePreviewModel, DomainReachesTenDegreesBeyondTheCurveAndTheCurrentReading) {
    struct Case {
        FanTemperatureCurve curve;
        std::optional<double> current;
        double lower;
        double upper;
        std::vector<FanCurvePreviewModel::Point> points;
    };
    const FanTemperatureCurve curve{"s", 80, 110};
    // The range runs from 10 below the start to 10 above full speed, here 70 to 120. A reading
    // outside it widens the range only as far as itself: 65 gives 65, not 55. The ends stay within
    // 0 and 150, so 5 - 10 becomes 0 and 145 + 10 becomes 150.
    const Case cases[] = {
        {curve, std::nullopt, 70, 120, {{70, 1200}, {80, 1200}, {110, 6000}, {120, 6000}}},
        {curve, 65, 65, 120, {{65, 1200}, {80, 1200}, {110, 6000}, {120, 6000}}},
        {curve, 130, 70, 130, {{70, 1200}, {80, 1200}, {110, 6000}, {130, 6000}}},
        {curve, 95, 70, 120, {{70, 1200}, {80, 1200}, {110, 6000}, {120, 6000}}},
        {FanTemperatureCurve{"s", 5, 20}, std::nullopt, 0, 30, {{0, 1200}, {5, 1200}, {20, 6000}, {30, 6000}}},
        {FanTemperatureCurve{"s", 120, 145}, std::nullopt, 110, 150, {{110, 1200}, {120, 1200}, {145, 6000}}},
    };
    for (const auto& c : cases) {
        auto model = FanCurvePreviewModel::make(c.curve, RPMRange{1200, 6000}, c.current, "en_US");
        EXPECT_EQ(model.lowerTemperature, c.lower);
        EXPECT_EQ(model.upperTemperature, c.upper);
        EXPECT_EQ(model.points, c.points);
        EXPECT_EQ(model.lowerRPM, 1200);
        EXPECT_EQ(model.upperRPM, 6000);
    }
    // A fan with one possible speed would give an RPM axis of zero height, so the upper end is
    // raised by one, from 3000 to 3001.
    auto single = FanCurvePreviewModel::make(curve, RPMRange{3000, 3000}, std::nullopt, "en_US");
    EXPECT_EQ(single.lowerRPM, 3000);
    EXPECT_EQ(single.upperRPM, 3001);
}

TEST(FanCurvePreviewModel, SpeaksTheCurveAndTheCurrentInput) {
    FanTemperatureCurve curve{"s", 80, 110};
    EXPECT_EQ(FanCurvePreviewModel::make(curve, RPMRange{1200, 6000}, 72.34, "en_US").accessibilityValue,
              "1200 RPM at 80 degrees Celsius, increasing to 6000 RPM at 110 degrees Celsius. Current input: 72.3°C");
    // Only the number follows the locale, giving 72,5; the sentence stays English, and a missing
    // reading is spoken as Unavailable rather than left out.
    EXPECT_EQ(
        FanCurvePreviewModel::make(FanTemperatureCurve{"s", 72.5, 100}, RPMRange{1200, 6000}, std::nullopt, "de_DE")
            .accessibilityValue,
        "1200 RPM at 72,5 degrees Celsius, increasing to 6000 RPM at 100 degrees Celsius. Current input: "
        "Unavailable");
}

// A draft for two fans, the first shown, as the engine builds it.

TEST(CustomCoolingSheetPresentation, ShowsOnlyWhileEditingAndPicksTheSelectedFan) {
    FakeFanControlViewModel model;
    editTwoFans(model);
    model.editing = false;
    EXPECT_FALSE(CustomCoolingSheetPresentation::make(model).isShown);

    model.editing = true;
    // The notice belongs to smc:F1 while the editor shows smc:F0, so the line needs the fan's
    // name, Right, in front.
    model.notices["smc:F1"] = "Waiting for fresh control input.";
    auto sheet = CustomCoolingSheetPresentation::make(model);
    ASSERT_TRUE(sheet.isShown);
    EXPECT_TRUE(sheet.showsFanPicker);
    EXPECT_EQ(sheet.fanOptions.size(), 2u);
    EXPECT_EQ(sheet.notices, (std::vector<std::string>{"Right: Waiting for fresh control input."}));
    ASSERT_TRUE(sheet.editor);
    EXPECT_EQ(sheet.editor->fan.id, "smc:F0");
    ASSERT_TRUE(sheet.editor->fixedSpeed);
    EXPECT_EQ(sheet.editor->fixedSpeed->caption,
              "1200\u20136000 RPM. Fixed speeds return to Automatic after sleep or quit.");
    EXPECT_EQ(sheet.editor->fixedSpeed->sliderAccessibilityLabel, "Left Fixed RPM");

    model.draft->fans.erase("smc:F1");
    EXPECT_FALSE(CustomCoolingSheetPresentation::make(model).showsFanPicker);
    // A selection with no draft entry keeps the sheet open but leaves the editor empty, so callers
    // must check editor before using it.
    model.draft->selectedFanID = "smc:F7";
    auto orphan = CustomCoolingSheetPresentation::make(model);
    EXPECT_TRUE(orphan.isShown);
    EXPECT_FALSE(orphan.editor);
}

TEST(CustomCoolingSheetPresentation, FixedSpeedSliderFollowsTheTypedSpeedWithinTheRange) {
    struct Case {
        const char* rpm;
        std::int64_t slider;
    };
    // Text without a number puts the slider at the minimum, and a number is clamped to 1200 to
    // 6000, so 9000 shows as 6000.
    const Case cases[] = {{"", 1200}, {"fast", 1200}, {"2400", 2400}, {"9000", 6000}, {"-5", 1200}};
    for (const auto& c : cases) {
        FakeFanControlViewModel model;
        editTwoFans(model);
        model.draft->fans["smc:F0"].rpm = c.rpm;
        EXPECT_EQ(CustomCoolingSheetPresentation::make(model).editor->fixedSpeed->sliderValue, c.slider) << c.rpm;
    }
    FakeFanControlViewModel model;
    editTwoFans(model);
    // With equal limits a slider would have no travel, so it goes while the fixed-speed part
    // stays. Without a maximum there is no range at all, and the whole part is absent.
    model.fans[0].minimumRPM = 3000;
    model.fans[0].maximumRPM = 3000;
    auto single = CustomCoolingSheetPresentation::make(model).editor->fixedSpeed;
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->showsSlider);
    model.fans[0].maximumRPM.reset();
    EXPECT_FALSE(CustomCoolingSheetPresentation::make(model).editor->fixedSpeed);
}

TEST(CustomCoolingSheetPresentation, SourceMenuGroupsReadingsByCategoryAndKeepsAnUnavailableChoice) {
    using Option = CustomCoolingSheetPresentation::SourceOption;
    FakeFanControlViewModel model;
    editTwoFans(model);
    model.draft->selectedFanID = "smc:F1";
    // The gpu reading comes first but has category 1, and cpu has 0, so the menu has to sort by
    // category rather than keep the order given.
    model.readings = {{"gpu", "GPU Edge", 1, 48.25}, {"cpu", "Package", 0, 61.04}, {"nvme", "Drive", 3, std::nullopt}};
    auto editor = CustomCoolingSheetPresentation::make(model).editor->curve;
    ASSERT_TRUE(editor);
    // A heading appears only for a category that has readings. The last flag is false for headings
    // and for a reading without a value. 48.25 lies exactly halfway and appears as 48.2, the even
    // neighbour, not 48.3.
    std::vector<Option> expected{
        {Option::Kind::none, "", "Choose a Sensor", true},
        {Option::Kind::section, "", "CPU", false},
        {Option::Kind::reading, "cpu", "Package \u00B7 61.0°C", true},
        {Option::Kind::section, "", "GPU", false},
        {Option::Kind::reading, "gpu", "GPU Edge \u00B7 48.2°C", true},
        {Option::Kind::section, "", "Storage", false},
        {Option::Kind::reading, "nvme", "Drive \u00B7 Unavailable", false},
    };
    EXPECT_EQ(editor->sourceOptions, expected);
    EXPECT_EQ(editor->previewCurve, (FanTemperatureCurve{"cpu", 80, 110}));
    EXPECT_EQ(editor->currentTemperature, 61.04);
    EXPECT_EQ(editor->startAccessibilityLabel, "Right Start increasing at, degrees Celsius");

    // The chosen sensor now has no reading. It is added at the end as its own entry, so the menu
    // still shows the stored choice.
    model.draft->fans["smc:F1"].curveDraft.sourceID = "gone";
    editor = CustomCoolingSheetPresentation::make(model).editor->curve;
    EXPECT_EQ(editor->sourceOptions.back(),
              (Option{Option::Kind::unavailableSelection, "gone", "Selected Sensor (Unavailable)", true}));
    EXPECT_FALSE(editor->currentTemperature);

    model.readings.clear();  // no valid snapshot
    // 80 now equals the start, so the draft yields no curve and the preview disappears. The two
    // entries left are the placeholder and the unavailable choice.
    model.draft->fans["smc:F1"].curveDraft.fullSpeedTemperature = "80";
    editor = CustomCoolingSheetPresentation::make(model).editor->curve;
    EXPECT_EQ(editor->sourceOptions.size(), 2u);
    EXPECT_FALSE(editor->previewCurve);
}

TEST(CustomCoolingSheetPresentation, ButtonsMessageAndFailureFollowTheEngine) {
    struct Case {
        const char* name;
        std::function<void(FakeFanControlViewModel&)> set;
        bool locked;
        bool cancel;
        bool confirm;
        std::optional<std::string> message;
        bool failure;
    };
    // A pending custom preset locks the editor, disables both buttons and hides the message.
    // Another pending preset, a block reason or a failure disables only confirm, and a failure
    // also takes the place of the message and the block reason. Administration, or a model that is
    // not ready, locks the editor but leaves both buttons enabled.
    const std::vector<Case> cases{
        {"ready", [](auto&) {}, false, true, true, std::nullopt, false},
        {"blocked", [](auto& m) { m.blockReason = "Enable Fan Control to apply Custom."; }, false, true, false,
         "Enable Fan Control to apply Custom.", false},
        {"message without block", [](auto& m) { m.message = "Custom could not be applied."; }, false, true, true,
         "Custom could not be applied.", false},
        {"applying custom", [](auto& m) { m.pending = CoolingPreset::custom, m.message = "hidden"; }, true, false,
         false, std::nullopt, false},
        {"another preset pending", [](auto& m) { m.pending = CoolingPreset::gentle; }, false, true, false, std::nullopt,
         false},
        {"failure replaces the message",
         [](auto& m) { m.failure = FanControlFailure::releaseFailed, m.message = "hidden", m.blockReason = "block"; },
         false, true, false, std::nullopt, true},
        {"administration", [](auto& m) { m.administration = 1; }, true, true, true, std::nullopt, false},
        {"not ready", [](auto& m) { m.ready = false; }, true, true, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        FakeFanControlViewModel model;
        editTwoFans(model);
        c.set(model);
        auto sheet = CustomCoolingSheetPresentation::make(model);
        EXPECT_EQ(sheet.isEditorLocked, c.locked) << c.name;
        EXPECT_EQ(sheet.cancelEnabled, c.cancel) << c.name;
        EXPECT_EQ(sheet.confirmEnabled, c.confirm) << c.name;
        EXPECT_EQ(sheet.messageLine, c.message) << c.name;
        EXPECT_EQ(sheet.failureText.has_value(), c.failure) << c.name;
        EXPECT_EQ(sheet.retryEnabled, model.administration == 0) << c.name;
    }
}

TEST(CustomCoolingEdits, WriteSingleFieldsExceptWhileCustomApplies) {
    FakeFanControlViewModel model;
    editTwoFans(model);
    // The half rounds up: 2500.5 becomes 2501, where rounding to even would give 2500. The slider
    // writes to the same rpm text that typing does.
    custom_cooling_edits::moveSlider(model, "smc:F0", 2500.5);
    EXPECT_EQ(model.draft->fans["smc:F0"].rpm, "2501");
    custom_cooling_edits::setMode(model, "smc:F0", CustomFanDraft::Mode::curve);
    custom_cooling_edits::setSource(model, "smc:F0", "cpu");
    custom_cooling_edits::setStartTemperature(model, "smc:F0", "70");
    custom_cooling_edits::setFullSpeedTemperature(model, "smc:F0", "95");
    EXPECT_EQ(model.draft->fans["smc:F0"].curveDraft.curve(), (FanTemperatureCurve{"cpu", 70, 95}));
    custom_cooling_edits::selectFan(model, "smc:F1");
    EXPECT_EQ(model.draft->selectedFanID, "smc:F1");
    // Counting writes shows that the refused edits below do not touch the draft, which comparing
    // values alone would miss if the same value were written again.
    int writes = model.draftWrites;

    custom_cooling_edits::setRPMText(model, "smc:F9", "1");  // no entry
    // Edits are dropped while custom is being applied, so the text stays at 2501 instead of
    // becoming 3000.
    model.pending = CoolingPreset::custom;
    custom_cooling_edits::setRPMText(model, "smc:F0", "3000");
    EXPECT_EQ(model.draftWrites, writes);
    EXPECT_EQ(model.draft->fans["smc:F0"].rpm, "2501");
}

}  // namespace
}  // namespace pelorix

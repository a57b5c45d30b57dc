/*
 * Drives the fan control widgets against a fake view model and checks what a user would see and
 * what the model is asked to do. Tests set fields on the fake and call notify() to make a view
 * update; input goes the other way, as synthetic events that end up in the fake's list of calls.
 * Work started by a click may sit in the fake's queue, so runUntilIdle() comes before calls are
 * compared. Each model is declared before its view, so it outlives the view that refers to it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Pelorix/fan-control/views/CoolingPresetPickerView.h"
#include "Pelorix/fan-control/views/CustomCoolingSheetView.h"
#include "Pelorix/fan-control/views/FanControlStatusView.h"
#include "Pelorix/fan-control/views/FanCurvePreviewView.h"
#include "Pelorix/fan-control/views/FanMotionIconView.h"
#include "tests/Pelorix/fan-control/FakeFanControlViewModel.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using pelorix::testing::editTwoFans;
using pelorix::testing::FakeFanControlViewModel;
using pelorix::testing::fan;
using pelorix::testing::hasInk;
using pelorix::testing::renderedInk;
using Calls = std::vector<std::string>;

// Registered during static initialisation so that it is set up before the first test runs, since
// widgets cannot be constructed without a QApplication. GoogleTest takes ownership of the pointer,
// so nothing here deletes it.
[[maybe_unused]] auto* const application = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

std::string text(const QLabel* label) {
    return label->text().toStdString();
}

// Real mouse and key events through Qt's event delivery, as a user's input arrives.
void click(QWidget* widget) {
    QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The release names the left button as its cause but reports no buttons held, which is the
    // state after a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers synchronously and does not take ownership, so events on the stack are
    // fine and the handlers have run when click returns.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A line edit inserts the event's text, not its key code, so typed must be given for characters
// and stays empty for keys such as Return and Escape.
void key(QWidget* widget, Qt::Key code, const QString& typed = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

void type(QWidget* widget, const std::string& characters) {
    for (char character : characters) {
        // Qt's key codes for letters and digits equal the upper-case character code, so 'a' is
        // sent as Key_A with the text "a". Characters are converted one byte at a time, which
        // suits ASCII only.
        key(widget, Qt::Key(QChar(character).toUpper().unicode()), QString(QChar(character)));
    }
}

// Shown in a window so visibility is what a user would see.
template <typename View>
void show(View& view) {
    view.show();
    // Delivers the pending show and layout events, so visibility and sizes are settled before a
    // test reads them.
    QApplication::processEvents();
}

TEST(FanControlStatusView, ShowsTheLineAndButtonsOfTheCurrentState) {
    FakeFanControlViewModel model;
    model.enabled = false;
    FanControlStatusView view(model);
    show(view);
    EXPECT_EQ(text(view.textLabel()), std::string(fan_control_texts::disabledHint));
    EXPECT_FALSE(view.retryButton()->isVisible());

    // Switching on ends in the failure; its retry reconnects and then releases every fan.
    model.failure = FanControlFailure::unavailable;
    model.notify();
    EXPECT_EQ(text(view.textLabel()), "Fan Control unavailable. Try again or remove the helper.");
    ASSERT_TRUE(view.retryButton()->isVisible());
    click(view.retryButton());
    // The click only starts the retry; running the queue lets both steps finish, and the
    // comparison below also fixes their order.
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"retry", "release all"}));

    model.administration = 1;
    model.notify();
    // An administration value of 1 disables Retry while the failure itself is still set.
    EXPECT_FALSE(view.retryButton()->isEnabled());

    // Approval: Open Login Items does nothing without a client; Cancel Setup switches off.
    int opened = 0;
    FakeFanControlViewModel approving;
    approving.enabling = true;
    approving.helperStatus = FanControlHelperStatus::awaitingApproval;
    approving.hasClient = false;
    FanControlStatusView approval(approving, [&opened] { ++opened; });
    show(approval);
    EXPECT_EQ(text(approval.textLabel()), "Awaiting approval in Login Items.");
    click(approval.openLoginItemsButton());
    EXPECT_EQ(opened, 0);
    // There is no notify() after this change, so the button must look at hasClient when it is
    // clicked rather than remember an earlier value.
    approving.hasClient = true;
    click(approval.openLoginItemsButton());
    EXPECT_EQ(opened, 1);
    click(approval.cancelSetupButton());
    approving.queue.runUntilIdle();
    EXPECT_EQ(approving.calls, (Calls{"set enabled false"}));
    EXPECT_TRUE(hasInk(renderedInk(approval)));

    model.failure.reset();
    model.enabled = true;
    model.notify();
    // With the feature enabled and no failure left, there is nothing to report and the line
    // disappears along with its button.
    EXPECT_FALSE(view.textLabel()->isVisible());
    EXPECT_FALSE(view.retryButton()->isVisible());
}

TEST(FanControlSetupStatusView, TheAlertFollowsTheViewModelOnly) {
    FakeFanControlViewModel model;
    model.enabled = false;
    FanControlSetupStatusView view(model);
    show(view);
    EXPECT_FALSE(view.alert());
    model.showsExplanation = true;
    model.notify();
    ASSERT_TRUE(view.alert());

    // Closing the window is refused; the flag stays and the alert stays.
    view.alert()->close();
    // The alert mirrors showsExplanation, so it may go away only when the flag is cleared, not
    // because its window was asked to close.
    EXPECT_TRUE(view.alert());
    EXPECT_TRUE(model.showsExplanation);

    model.queued = CoolingPreset::gentle;
    click(view.alertCancelButton());
    // Cancel clears both the flag and the queued preset, so the gentle choice cannot be applied
    // later by a setup the user declined. It needs neither notify() nor the queue here.
    EXPECT_FALSE(model.showsExplanation);
    EXPECT_FALSE(model.queued);
    EXPECT_FALSE(view.alert());

    model.showsExplanation = true;
    model.notify();
    click(view.alertConfirmButton());
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"accept explanation"}));
    EXPECT_TRUE(view.alert());  // the view model clears the flag, not the button
}

TEST(CoolingPresetPickerView, SegmentsShowReasonsAndNeverMoveOnAClick) {
    FakeFanControlViewModel model;
    model.active = CoolingPreset::automatic;
    model.unavailableReasons[CoolingPreset::gentle] =
        "Waiting for a fresh reading from the preset\u2019s temperature sensor.";
    CoolingPresetPickerView picker(model, false);
    // Sized before it is shown, so the first layout already has room for the segments.
    picker.resize(600, 80);
    show(picker);
    ASSERT_TRUE(picker.showsSegments());
    EXPECT_FALSE(picker.segment(CoolingPreset::gentle)->isEnabled());
    // A reason both disables the segment and replaces its tooltip; a segment without one shows the
    // preset's description instead.
    EXPECT_EQ(picker.segment(CoolingPreset::gentle)->toolTip().toStdString(),
              model.unavailableReasons[CoolingPreset::gentle]);
    EXPECT_EQ(picker.segment(CoolingPreset::aggressive)->toolTip().toStdString(), "More cooling, sooner.");

    click(picker.segment(CoolingPreset::fullBlast));
    // The check mark follows the model's active preset. The fake records the request without
    // changing active, so the mark must stay on automatic.
    EXPECT_TRUE(picker.segment(CoolingPreset::automatic)->isChecked());
    click(picker.segment(CoolingPreset::custom));
    // There are five segments, numbered 0 to 4, so -1 and 5 lie just outside and must be ignored.
    // The list below therefore holds only the two clicks.
    picker.chooseSegment(-1);
    picker.chooseSegment(5);
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"apply fullBlast", "choose custom false"}));

    model.active = CoolingPreset::fullBlast;
    model.pending = CoolingPreset::gentle;
    model.notify();
    // While another preset is pending, the mark stays on the active one and the pending one is
    // named in its own row.
    EXPECT_TRUE(picker.segment(CoolingPreset::fullBlast)->isChecked());
    EXPECT_TRUE(picker.pendingRow()->isVisible());
    EXPECT_EQ(picker.pendingLabel()->text().toStdString(), "Applying Gentle\u2026");
    EXPECT_TRUE(hasInk(renderedInk(picker)));

    // Too narrow for the segments: the menu row.
    picker.resize(120, 80);
    QApplication::processEvents();
    EXPECT_FALSE(picker.showsSegments());
    EXPECT_TRUE(picker.menuButton()->isVisible());
}

TEST(CoolingPresetPickerView, CompactMenuNamesTheActivePresetAndPassesTrueForCustom) {
    FakeFanControlViewModel model;
    model.active = CoolingPreset::aggressive;
    model.pending = CoolingPreset::automatic;
    CoolingPresetPickerView picker(model, true);
    picker.resize(600, 80);
    show(picker);
    // The segments fit at this width in the test above, so here it is the compact argument alone
    // that selects the menu.
    EXPECT_FALSE(picker.showsSegments());
    // The button shows the active preset, and the pending one appears only in the accessible
    // description.
    EXPECT_EQ(picker.menuButton()->text().toStdString(), "Aggressive");
    EXPECT_EQ(picker.menuButton()->accessibleName().toStdString(), "Cooling preset");
    EXPECT_EQ(picker.menuButton()->accessibleDescription().toStdString(), "Applying Automatic");
    auto actions = picker.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[2]->isChecked());
    actions[4]->trigger();
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"choose custom true"}));
    // Triggering a checkable action changes its own check mark, so the view has to put the mark
    // back on the active preset.
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_FALSE(actions[4]->isChecked());

    for (auto preset : allCoolingPresets) {
        model.unavailableReasons[preset] = "Enable Fan Control in Settings to choose a cooling preset.";
    }
    model.notify();
    // The button is disabled once no preset can be chosen; a single reason, as in the segment
    // test, disables only its own entry.
    EXPECT_FALSE(picker.menuButton()->isEnabled());
    // These action pointers were taken before notify(), so an update has to change the existing
    // actions in place. Rebuilding the menu would leave them dangling.
    EXPECT_EQ(actions[0]->toolTip().toStdString(), "Enable Fan Control in Settings to choose a cooling preset.");
}

TEST(FanCurvePreviewView, DrawsTheCurveAndTheDashedCurrentMarker) {
    FanCurvePreviewView preview;
    preview.resize(400, 160);
    // The last two arguments are the current temperature, which places the marker and ends the
    // description, and the locale that formats it as 100.0.
    preview.setCurve(FanTemperatureCurve{"s", 80, 110}, RPMRange{1200, 6000}, 100, "en_US");
    EXPECT_EQ(preview.height(), 160);
    EXPECT_EQ(preview.accessibleName().toStdString(), "Temperature Curve Preview");
    EXPECT_EQ(preview.accessibleDescription().toStdString(),
              "1200 RPM at 80 degrees Celsius, increasing to 6000 RPM at 110 degrees Celsius. Current input: 100.0°C");
    auto image = renderedInk(preview);
    // The rising part of the line and the flat top both carry ink; the marker sits at 100 degrees.
    auto middle = preview.position(95, 3600).toPoint();
    // A 5 by 5 pixel square centred on the point allows for rounding and antialiasing around the
    // thin line.
    EXPECT_TRUE(hasInk(image, QRect(middle - QPoint(2, 2), QSize(5, 5))));
    auto top = preview.position(115, 6000).toPoint();
    EXPECT_TRUE(hasInk(image, QRect(top - QPoint(2, 2), QSize(5, 5))));
    auto marker = preview.position(100, 3600).toPoint();
    // Counts the inked pixels in the one-pixel column under the marker. A solid line would fill
    // nearly the whole height and a missing one would leave little more than the curve's crossing.
    int inked = 0;
    int plotHeight = int(preview.plotRect().height());
    for (int dy = 0; dy < plotHeight; ++dy) {
        if (hasInk(image, QRect(marker.x(), int(preview.plotRect().top()) + dy, 1, 1))) ++inked;
    }
    EXPECT_GT(inked, plotHeight / 4);      // drawn down the plot
    EXPECT_LT(inked, plotHeight * 3 / 4);  // with gaps: dashed
}

TEST(FanMotionIconView, AnimatesOnlyWhenActiveVisibleAndTurning) {
    double now = 100;
    // The clock is injected and reads the local variable, so the test moves time by assignment
    // instead of waiting.
    FanMotionIconView icon(nullptr, [&now] { return now; });
    EXPECT_EQ(icon.size(), QSize(40, 40));
    FanMotion turning{fan("smc:F0", "Fan", 3000, 1000, 6000)};
    icon.setMotion(turning);
    EXPECT_FALSE(icon.isAnimating());  // not reported on screen yet
    icon.setVisibleOnScreen(true);
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_TRUE(icon.isTimelineRunning());
    now = 101;
    auto frame = icon.currentFrame();
    // Turning began at 100, when the icon became visible, so at 101 it has turned for exactly one
    // second.
    EXPECT_NEAR(frame.degrees, 360 * turning.speed(), 1e-9);
    EXPECT_EQ(frame.airflow.size(), 3u);

    // Stopping resets the angle to 0 and the timeline stops.
    icon.setActive(false);
    EXPECT_FALSE(icon.isTimelineRunning());
    EXPECT_EQ(icon.currentFrame().degrees, 0);
    EXPECT_TRUE(icon.currentFrame().airflow.empty());
    EXPECT_EQ(icon.currentFrame().intensity, 0.5);  // the tint still follows the fan

    // A fixed instant draws exactly that frame, with no timeline.
    icon.setActive(true);
    // The icon was made active again while the clock read 101, so its angle starts from 0 there.
    // The fixed instant 101.5 is half a second later, hence the factor 0.5 below.
    icon.setInputs(FanIconInputs{101.5, std::nullopt, std::nullopt});
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_FALSE(icon.isTimelineRunning());
    EXPECT_NEAR(icon.currentFrame().degrees, 360 * turning.speed() * 0.5, 1e-9);

    icon.setInputs(FanIconInputs{std::nullopt, true, std::nullopt});
    // The second input stops the animation by itself, although the icon is active, visible and has
    // a turning fan.
    EXPECT_FALSE(icon.isAnimating());
}

TEST(FanMotionIconView, TintsByIntensityAndDrawsTheNeutralFanWithoutOne) {
    // Uses EXPECT rather than ASSERT inside, because fatal assertions compile only in functions
    // that return void and this lambda returns a colour.
    auto inkColour = [](const FanMotion& motion) {
        FanMotionIconView icon(nullptr, [] { return 0.0; });
        icon.setMotion(motion);
        auto image = renderedInk(icon);
        EXPECT_TRUE(hasInk(image));
        // The most opaque pixel carries the tint.
        QColor best(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QColor colour = image.pixelColor(x, y);
                // Antialiased edges are partly transparent and would give unreliable colours.
                // Starting from alpha 0, the strict comparison keeps the first of the most opaque
                // pixels.
                if (colour.alpha() > best.alpha()) best = colour;
            }
        }
        return best;
    };
    auto full = inkColour(FanMotion{fan("smc:F0", "Fan", 6000, 1000, 6000)});
    // At 6000 of 6000 RPM the intensity is 1, so the tint is at its deepest. The loose bounds
    // leave room for rounding in the rendered image.
    EXPECT_GT(full.saturationF(), 0.6);
    EXPECT_NEAR(full.hueF(), 0.5, 0.05);
    auto neutral = inkColour(FanMotion{});
    EXPECT_LT(neutral.saturationF(), 0.2);
}

TEST(CustomCoolingSheetView, EditsTheEngineDraftThroughRealInput) {
    FakeFanControlViewModel model;
    editTwoFans(model);
    // One sensor with a temperature and one without, to cover both a usable and a disabled entry
    // in the source menu.
    model.readings = {{"cpu", "Package", 0, 61.0}, {"nvme", "Drive", 3, std::nullopt}};
    CustomCoolingSheetView sheet(model, "en_US");
    show(sheet);
    ASSERT_TRUE(sheet.content()->isVisible());
    EXPECT_EQ(sheet.content()->width(), 480);
    EXPECT_TRUE(sheet.fanPicker()->isVisible());
    ASSERT_TRUE(sheet.fixedSpeedEditor()->isVisible());
    EXPECT_EQ(sheet.rangeCaption()->text().toStdString(),
              "1200\u20136000 RPM. Fixed speeds return to Automatic after sleep or quit.");
    EXPECT_EQ(sheet.speedSlider()->value(), 1200);

    type(sheet.speedField(), "2400");
    EXPECT_EQ(model.draft->fans["smc:F0"].rpm, "2400");
    // Field and slider both work on the draft, which stores the speed as text. Typing must move
    // the slider, and moving the slider must rewrite the field.
    EXPECT_EQ(sheet.speedSlider()->value(), 2400);
    sheet.speedSlider()->setValue(3000);
    EXPECT_EQ(model.draft->fans["smc:F0"].rpm, "3000");
    EXPECT_EQ(sheet.speedField()->text().toStdString(), "3000");

    click(sheet.fanPickerButton("smc:F1"));
    EXPECT_EQ(model.draft->selectedFanID, "smc:F1");
    ASSERT_TRUE(sheet.curveEditor()->isVisible());
    EXPECT_TRUE(sheet.preview()->isVisible());
    // The preview takes its current temperature from the reading of the curve's source, the 61.0
    // of Package.
    EXPECT_EQ(sheet.preview()->model().currentTemperature, 61.0);
    // A combo box exposes only the abstract model type, but whether a single entry is enabled is
    // read from its QStandardItem. The cast relies on the menu using a QStandardItemModel.
    auto* sources = static_cast<QStandardItemModel*>(sheet.sourceMenu()->model());
    EXPECT_EQ(sheet.sourceMenu()->currentText().toStdString(), "Package \u00B7 61.0°C");
    EXPECT_FALSE(sources->item(sources->rowCount() - 1)->isEnabled());  // the drive has no temperature

    // Selecting first makes the typed digits replace the old temperature instead of being added to
    // it.
    sheet.fullSpeedField()->selectAll();
    type(sheet.fullSpeedField(), "80");
    EXPECT_EQ(model.draft->fans["smc:F1"].curveDraft.fullSpeedTemperature, "80");
    // The draft keeps what was typed even when it no longer gives a curve that can be drawn; a
    // placeholder then takes the preview's place.
    EXPECT_FALSE(sheet.preview()->isVisible());
    EXPECT_TRUE(sheet.previewPlaceholder()->isVisible());

    // Emits the signal that a user's choice would cause; setCurrentIndex alone does not emit
    // activated.
    sheet.sourceMenu()->activated(0);  // "Choose a Sensor"
    EXPECT_EQ(model.draft->fans["smc:F1"].curveDraft.sourceID, "");
    EXPECT_TRUE(hasInk(renderedInk(sheet)));
}

TEST(CustomCoolingSheetView, KeysAndButtonsFollowTheApplyState) {
    FakeFanControlViewModel model;
    editTwoFans(model);
    CustomCoolingSheetView sheet(model, "en_US");
    show(sheet);
    // Sent to the sheet itself, so Return must work as the apply shortcut without going through
    // the confirm button.
    key(&sheet, Qt::Key_Return);
    model.queue.runUntilIdle();
    EXPECT_EQ(model.calls, (Calls{"apply custom"}));

    model.pending = CoolingPreset::custom;
    model.notify();
    EXPECT_TRUE(sheet.progress()->isVisible());
    EXPECT_EQ(sheet.progress()->accessibleName().toStdString(), "Applying Custom");
    // While Custom itself is being applied the sheet is locked: neither button, the editor nor
    // Escape may act, and the list of calls stays as it was.
    EXPECT_FALSE(sheet.cancelButton()->isEnabled());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    EXPECT_FALSE(sheet.fanEditor()->isEnabled());
    EXPECT_FALSE(sheet.allowsInteractiveDismissal());
    key(&sheet, Qt::Key_Escape);
    EXPECT_EQ(model.calls, (Calls{"apply custom"}));

    model.pending = CoolingPreset::gentle;
    model.notify();
    // A different pending preset blocks only the confirmation; the sheet can still be left.
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    key(&sheet, Qt::Key_Escape);
    // Cancelling is recorded at once, without running the queue, unlike applying.
    EXPECT_EQ(model.calls, (Calls{"apply custom", "cancel custom"}));

    model.pending.reset();
    model.failure = FanControlFailure::curveExpired;
    model.message = "Custom could not be applied. Your edits are kept; review the control status and try again.";
    model.administration = 1;
    model.notify();
    // Both a failure and a message are set, and the failure line wins: the message stays hidden so
    // that only one explanation shows.
    EXPECT_EQ(text(sheet.failureLabel()),
              "Temperature Curve stopped because its control input expired. Apply it again to resume.");
    EXPECT_TRUE(sheet.retryButton()->isVisible());
    EXPECT_FALSE(sheet.retryButton()->isEnabled());
    EXPECT_FALSE(sheet.messageLabel()->isVisible());
    // The same administration value that disables Retry also locks the choice of fan.
    EXPECT_FALSE(sheet.fanPicker()->isEnabled());

    model.editing = false;
    model.notify();
    EXPECT_FALSE(sheet.content()->isVisible());
}

TEST(CustomCoolingSheetView, AFanWithoutARangeShowsNothingBelowTheControlPicker) {
    FakeFanControlViewModel model;
    editTwoFans(model);
    // Without a maximum there is no speed range, so neither editor has limits to work with.
    // Erasing the other fan from the draft leaves a single one, which needs no picker.
    model.fans[0].maximumRPM.reset();
    model.draft->fans.erase("smc:F1");
    CustomCoolingSheetView sheet(model, "en_US");
    show(sheet);
    EXPECT_FALSE(sheet.fanPicker()->isVisible());
    EXPECT_TRUE(sheet.controlPicker()->isVisible());
    EXPECT_FALSE(sheet.fixedSpeedEditor()->isVisible());
    EXPECT_FALSE(sheet.curveEditor()->isVisible());
    // focusWidget() is null when no window of the application has the keyboard focus, as can
    // happen on a test machine, so that case is accepted too.
    EXPECT_TRUE(sheet.controlPicker()->hasFocus() || QApplication::focusWidget() == nullptr);
}

}  // namespace
}  // namespace pelorix::views

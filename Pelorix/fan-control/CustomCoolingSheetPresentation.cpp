/*
 * Turns the view model's state into one value for the Custom sheet to draw, and carries the
 * sheet's edits back into the draft. make stops early for a hidden sheet; otherwise it gathers
 * pending work, failure, block reason and fans, then has fanEditor build the part for the selected
 * fan, as a fixed speed or a curve by the entry's mode. Field edits go through setField, which
 * checks that the draft can take them. Nothing is kept here between calls, so an edit shows up
 * with the next make.
 */
#include "Pelorix/fan-control/CustomCoolingSheetPresentation.h"

#include <algorithm>
#include <cmath>

#include "Pelorix/fan-control/FanCurvePreviewModel.h"

namespace pelorix {

namespace {

using Presentation = CustomCoolingSheetPresentation;
using SourceOption = Presentation::SourceOption;

// Covers the positions 0 to 5 that temperatureCategoryTitle names. The two must grow together, or
// readings of a new category would get no row in the source menu.
constexpr std::int64_t categoryCount = 6;

std::string readingText(const ControlTemperatureReading& reading) {
    return reading.name + " \u00B7 " + (reading.celsius ? celsiusText(*reading.celsius) : "Unavailable");
}

// Goes through the readings once per category, so rows come out grouped while readings within a
// category keep their given order. CPU a, GPU b, CPU c give: Choose a Sensor, the CPU title, a, c,
// the GPU title, b.
std::vector<SourceOption> sourceOptions(const std::vector<ControlTemperatureReading>& readings,
                                        const std::string& selected) {
    std::vector<SourceOption> options{
        {SourceOption::Kind::none, "", std::string(custom_cooling_texts::chooseSensor), true}};
    for (std::int64_t category = 0; category < categoryCount; ++category) {
        bool headed = false;
        for (const auto& reading : readings) {
            if (reading.category != category) continue;
            // The title is added with the first reading found, so a category without readings
            // leaves no empty heading.
            if (!headed) {
                options.push_back(
                    {SourceOption::Kind::section, "", std::string(temperatureCategoryTitle(category)), false});
                headed = true;
            }
            options.push_back(
                {SourceOption::Kind::reading, reading.id, readingText(reading), reading.celsius.has_value()});
        }
    }
    // A selected source that is no longer among the readings gets a row of its own, so the menu
    // can still show the selection. A listed reading without a temperature already has its row,
    // and an empty selection matches the first one.
    bool listed = std::any_of(readings.begin(), readings.end(), [&](const auto& r) { return r.id == selected; });
    if (!selected.empty() && !listed) {
        options.push_back({SourceOption::Kind::unavailableSelection, selected,
                           std::string(custom_cooling_texts::selectedUnavailable), true});
    }
    return options;
}

Presentation::FixedSpeedEditor fixedSpeedEditor(const ObservedFan& fan, const CustomFanDraft& draft, RPMRange range) {
    Presentation::FixedSpeedEditor editor;
    editor.range = range;
    editor.showsSlider = range.lower < range.upper;
    // Text that gives no number, such as "abc", puts the slider at the lower bound, and a number
    // outside the range is clamped: with 1200 to 6000, a typed 9000 shows at 6000. The draft keeps
    // the text as typed.
    editor.sliderValue = range.clamped(draft.rpmValue().value_or(range.lower));
    editor.caption = std::to_string(range.lower) + "\u2013" + std::to_string(range.upper) +
                     " RPM. Fixed speeds return to Automatic after sleep or quit.";
    editor.sliderAccessibilityLabel = fan.name + " Fixed RPM";
    editor.fieldAccessibilityLabel = fan.name + " Fixed speed, RPM";
    return editor;
}

Presentation::CurveEditor curveEditor(const ObservedFan& fan, const CustomFanDraft& draft,
                                      const std::vector<ControlTemperatureReading>& readings) {
    Presentation::CurveEditor editor;
    editor.selectedSourceID = draft.curveDraft.sourceID;
    editor.sourceOptions = sourceOptions(readings, editor.selectedSourceID);
    editor.startAccessibilityLabel =
        fan.name + " " + std::string(custom_cooling_texts::startLabel) + ", degrees Celsius";
    editor.fullSpeedAccessibilityLabel =
        fan.name + " " + std::string(custom_cooling_texts::fullSpeedLabel) + ", degrees Celsius";
    auto curve = draft.curveDraft.curve();
    auto range = fan.controllableRPMRange();
    // Curve and range are set together, so the preview never gets one without the other. The
    // temperature can still be empty, when no reading matches the curve's source or the matching
    // one has no value.
    if (curve && range) {
        editor.previewCurve = curve;
        editor.previewRange = range;
        for (const auto& reading : readings) {
            if (reading.id == curve->sourceID) {
                editor.currentTemperature = reading.celsius;
                break;
            }
        }
    }
    return editor;
}

// None when the selected identifier matches no observed fan or has no entry in the draft. The fan
// and its entry are copied into the editor, because make passes in local values that end with the
// call.
std::optional<Presentation::FanEditor> fanEditor(const std::vector<ObservedFan>& fans, const CustomCoolingDraft& draft,
                                                 const std::vector<ControlTemperatureReading>& readings) {
    auto fan = std::find_if(fans.begin(), fans.end(), [&](const auto& f) { return f.id == draft.selectedFanID; });
    if (fan == fans.end()) return std::nullopt;
    auto entry = draft.fans.find(fan->id);
    if (entry == draft.fans.end()) return std::nullopt;
    Presentation::FanEditor editor{*fan, entry->second, std::nullopt, std::nullopt};
    if (entry->second.mode == CustomFanDraft::Mode::manual) {
        if (auto range = fan->controllableRPMRange()) editor.fixedSpeed = fixedSpeedEditor(*fan, entry->second, *range);
    } else {
        editor.curve = curveEditor(*fan, entry->second, readings);
    }
    return editor;
}

}  // namespace

// A position outside 0 to 5 gives an empty title rather than an error.
std::string_view temperatureCategoryTitle(std::int64_t category) {
    switch (category) {
        case 0: return "CPU";
        case 1: return "GPU";
        case 2: return "SoC";
        case 3: return "Storage";
        case 4: return "Battery";
        case 5: return "System";
        default: return "";
    }
}

CustomCoolingSheetPresentation CustomCoolingSheetPresentation::make(const FanControlViewModel& viewModel) {
    Presentation presentation;
    auto draft = viewModel.customCoolingDraft();
    presentation.isShown = draft.has_value() && viewModel.isEditingCustomCooling();
    // Past this point the draft is known to exist, which the dereferences below rely on.
    if (!presentation.isShown) return presentation;

    auto pending = viewModel.pendingCoolingPreset();
    auto failure = viewModel.fanControlFailure();
    auto blockReason = viewModel.customCoolingApplyBlockReason();
    auto fans = viewModel.observedFans();

    presentation.isApplyingCustom = pending == CoolingPreset::custom;
    // The lock is wider than the one on Cancel: when fan control is not ready or administration is
    // pending, the editor is locked but Cancel stays enabled.
    presentation.isEditorLocked =
        presentation.isApplyingCustom || !viewModel.isFanControlReady() || viewModel.pendingAdministration() > 0;
    presentation.statusText = viewModel.coolingStatusText();
    for (const auto& fan : fans) {
        if (auto notice = viewModel.fanControlRow(fan).notice)
            presentation.notices.push_back(fan.name + ": " + *notice);
        // Options follow the order of the observed fans. A fan without a draft entry cannot be
        // picked, yet its notice is still shown.
        if (draft->fans.contains(fan.id)) presentation.fanOptions.push_back({fan.id, fan.name});
    }
    presentation.showsFanPicker = draft->fans.size() >= 2;
    presentation.selectedFanID = draft->selectedFanID;
    presentation.editor = fanEditor(fans, *draft, viewModel.availableReadings());
    if (failure) presentation.failureText = std::string(pelorix::failureText(*failure));
    presentation.retryEnabled = viewModel.pendingAdministration() <= 0;
    // The message line stays empty while Custom applies or a failure has its own text. Otherwise a
    // block reason takes precedence over the preset message.
    if (!presentation.isApplyingCustom && !failure) {
        presentation.messageLine = blockReason ? blockReason : viewModel.coolingPresetMessage();
    }
    presentation.cancelEnabled = !presentation.isApplyingCustom;
    // Any pending preset holds Confirm back, but only a pending Custom holds Cancel back: while
    // Gentle applies, Cancel is enabled and Confirm is not.
    presentation.confirmEnabled = !blockReason && !pending;
    return presentation;
}

namespace custom_cooling_edits {

void setField(FanControlViewModel& viewModel, const std::string& fanID,
              const std::function<void(CustomFanDraft&)>& change) {
    if (viewModel.pendingCoolingPreset() == CoolingPreset::custom) return;
    if (!viewModel.customCoolingDraft() || !viewModel.customCoolingDraft()->fans.contains(fanID)) return;
    // The entry is looked up again in the draft handed to the callback, since that is the one to
    // change. Using find instead of the index operator keeps an edit from creating an entry for an
    // unknown fan.
    viewModel.modifyCustomCoolingDraft([&](CustomCoolingDraft& draft) {
        auto entry = draft.fans.find(fanID);
        if (entry != draft.fans.end()) change(entry->second);
    });
}

void setMode(FanControlViewModel& viewModel, const std::string& fanID, CustomFanDraft::Mode mode) {
    setField(viewModel, fanID, [mode](CustomFanDraft& draft) { draft.mode = mode; });
}

void setRPMText(FanControlViewModel& viewModel, const std::string& fanID, const std::string& text) {
    setField(viewModel, fanID, [&text](CustomFanDraft& draft) { draft.rpm = text; });
}

void moveSlider(FanControlViewModel& viewModel, const std::string& fanID, double value) {
    // NaN and infinity have no decimal speed to write, so they are dropped before rounding. A
    // finite 2400.5 is written as "2401", the same kind of text the field holds, so rpmValue reads
    // both alike.
    if (!std::isfinite(value)) return;
    setRPMText(viewModel, fanID, std::to_string(roundedRPM(value)));
}

void setSource(FanControlViewModel& viewModel, const std::string& fanID, const std::string& sourceID) {
    setField(viewModel, fanID, [&sourceID](CustomFanDraft& draft) { draft.curveDraft.sourceID = sourceID; });
}

// Stores the text as typed, even when half finished; the preview appears once both temperature
// texts give a curve.
void setStartTemperature(FanControlViewModel& viewModel, const std::string& fanID, const std::string& text) {
    setField(viewModel, fanID, [&text](CustomFanDraft& draft) { draft.curveDraft.startTemperature = text; });
}

void setFullSpeedTemperature(FanControlViewModel& viewModel, const std::string& fanID, const std::string& text) {
    setField(viewModel, fanID, [&text](CustomFanDraft& draft) { draft.curveDraft.fullSpeedTemperature = text; });
}

// The identifier is stored as given. Whether it leads to an editor is decided in fanEditor at the
// next make.
void selectFan(FanControlViewModel& viewModel, const std::string& fanID) {
    if (!viewModel.customCoolingDraft()) return;
    viewModel.modifyCustomCoolingDraft([&fanID](CustomCoolingDraft& draft) { draft.selectedFanID = fanID; });
}

}  // namespace custom_cooling_edits

}  // namespace pelorix

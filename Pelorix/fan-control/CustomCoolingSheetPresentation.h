#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/FanControlViewModel.h"
#include "Pelorix/fan-control/FanTemperatureCurve.h"

namespace pelorix {

// Everything the Custom cooling sheet shows, computed afresh from the view model on every
// redraw. The sheet keeps no fan-control state: edits go straight into the engine's draft.
struct CustomCoolingSheetPresentation {
    struct FanOption {
        std::string id;
        std::string name;
        friend bool operator==(const FanOption&, const FanOption&) = default;
    };

    // One row of the "Control sensor" menu.
    struct SourceOption {
        enum class Kind { none, section, reading, unavailableSelection };
        Kind kind = Kind::none;
        std::string id;  // what choosing the row writes; empty for "Choose a Sensor" and sections
        std::string text;
        bool selectable = true;
        friend bool operator==(const SourceOption&, const SourceOption&) = default;
    };

    struct FixedSpeedEditor {
        RPMRange range;
        bool showsSlider = false;  // only when the range holds more than one speed
        std::int64_t sliderValue = 0;
        std::string caption;  // "1200–6000 RPM. Fixed speeds return …"
        std::string sliderAccessibilityLabel;
        std::string fieldAccessibilityLabel;
        friend bool operator==(const FixedSpeedEditor&, const FixedSpeedEditor&) = default;
    };

    struct CurveEditor {
        std::vector<SourceOption> sourceOptions;
        std::string selectedSourceID;
        std::string startAccessibilityLabel;
        std::string fullSpeedAccessibilityLabel;
        // The preview's inputs when the texts give a curve and the fan has a range; otherwise the
        // placeholder shows.
        std::optional<FanTemperatureCurve> previewCurve;
        std::optional<RPMRange> previewRange;
        std::optional<double> currentTemperature;
        friend bool operator==(const CurveEditor&, const CurveEditor&) = default;
    };

    struct FanEditor {
        ObservedFan fan;
        CustomFanDraft draft;
        // Without a controllable range nothing shows under the Control picker in fixed mode.
        std::optional<FixedSpeedEditor> fixedSpeed;
        std::optional<CurveEditor> curve;
        friend bool operator==(const FanEditor&, const FanEditor&) = default;
    };

    bool isShown = false;  // a draft exists and the editor is open
    bool isApplyingCustom = false;
    bool isEditorLocked = false;
    std::string statusText;
    std::vector<std::string> notices;   // "<fan name>: <notice>"
    std::vector<FanOption> fanOptions;  // shown as the fan picker only with two or more entries
    bool showsFanPicker = false;
    std::string selectedFanID;
    std::optional<FanEditor> editor;
    std::optional<std::string> failureText;
    bool retryEnabled = true;
    std::optional<std::string> messageLine;
    bool cancelEnabled = true;
    bool confirmEnabled = false;

    static CustomCoolingSheetPresentation make(const FanControlViewModel& viewModel);

    friend bool operator==(const CustomCoolingSheetPresentation&, const CustomCoolingSheetPresentation&) = default;
};

// The sheet's writes into the engine's draft. Every write is ignored while Custom applies, and
// does nothing without a draft or without the fan's entry.
namespace custom_cooling_edits {
void setField(FanControlViewModel& viewModel, const std::string& fanID,
              const std::function<void(CustomFanDraft&)>& change);
void setMode(FanControlViewModel& viewModel, const std::string& fanID, CustomFanDraft::Mode mode);
void setRPMText(FanControlViewModel& viewModel, const std::string& fanID, const std::string& text);
// The slider's value, rounded half away from zero, as plain decimal text.
void moveSlider(FanControlViewModel& viewModel, const std::string& fanID, double value);
void setSource(FanControlViewModel& viewModel, const std::string& fanID, const std::string& sourceID);
void setStartTemperature(FanControlViewModel& viewModel, const std::string& fanID, const std::string& text);
void setFullSpeedTemperature(FanControlViewModel& viewModel, const std::string& fanID, const std::string& text);
void selectFan(FanControlViewModel& viewModel, const std::string& fanID);
}  // namespace custom_cooling_edits

// The title of a reading category position (cpu 0 … system 5), as the source menu's sections
// name them.
std::string_view temperatureCategoryTitle(std::int64_t category);

namespace custom_cooling_texts {
inline constexpr std::string_view title = "Custom Cooling";
inline constexpr std::string_view fanPicker = "Fan";
inline constexpr std::string_view control = "Control";
inline constexpr std::string_view fixedRPM = "Fixed RPM";
inline constexpr std::string_view temperatureCurve = "Temperature Curve";
inline constexpr std::string_view controlSensor = "Control sensor";
inline constexpr std::string_view chooseSensor = "Choose a Sensor";
inline constexpr std::string_view selectedUnavailable = "Selected Sensor (Unavailable)";
inline constexpr std::string_view sourceHint = "Choose a source and temperatures for this computer.";
inline constexpr std::string_view startLabel = "Start increasing at";
inline constexpr std::string_view fullSpeedLabel = "Full speed at";
inline constexpr std::string_view previewPlaceholder = "Enter two temperatures to preview your curve.";
inline constexpr std::string_view curveFootnote =
    "Uses the hardware minimum below the start, and maximum at Full speed at. This is not a chip-temperature "
    "limit.";
inline constexpr std::string_view applying = "Applying Custom";
inline constexpr std::string_view cancel = "Cancel";
inline constexpr std::string_view confirm = "Confirm";
inline constexpr std::string_view rpm = "RPM";
}  // namespace custom_cooling_texts

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>

#include "Pelorix/fan-control/FanControlViewModel.h"

namespace pelorix {

// The one thing the fan-control status line shows, chosen in order of precedence: the approval
// step or the progress of switching on, then a failure with its retry button, then the return to
// automatic control, then nothing while fan control is on, else the hint that it is off.
struct FanControlStatusPresentation {
    enum class Kind { awaitingApproval, enabling, failure, restoring, nothing, disabledHint };

    Kind kind = Kind::nothing;
    std::string text;  // empty for `nothing`
    // "Cancel Setup" and "Retry Restoring System Control" wait while another helper operation runs.
    bool buttonsEnabled = true;

    static FanControlStatusPresentation make(const FanControlViewModel& viewModel);

    friend bool operator==(const FanControlStatusPresentation&, const FanControlStatusPresentation&) = default;
};

namespace fan_control_texts {
inline constexpr std::string_view awaitingApproval = "Awaiting approval in Login Items.";
inline constexpr std::string_view enabling = "Enabling Fan Control\u2026";
inline constexpr std::string_view restoring = "Restoring system control\u2026";
inline constexpr std::string_view disabledHint =
    "Enable Fan Control to choose a cooling preset. Fan speeds remain readable while it is off.";
inline constexpr std::string_view openLoginItems = "Open Login Items";
inline constexpr std::string_view cancelSetup = "Cancel Setup";
inline constexpr std::string_view retryRestoring = "Retry Restoring System Control";
inline constexpr std::string_view alertTitle = "Enable Fan Control?";
inline constexpr std::string_view alertCancel = "Cancel";
inline constexpr std::string_view alertConfirm = "Enable Fan Control";
inline constexpr std::string_view alertMessage =
    "Custom fan speeds override the system\u2019s automatic fan-speed choices. Lower speeds can make your computer hotter; "
    "higher speeds can make it louder. The system still throttles the chip to protect it.\n\n"
    "Pelorix will install a privileged helper and ask you to approve it in Login Items. You can remove the "
    "helper here at any time.";
}  // namespace fan_control_texts

}  // namespace pelorix

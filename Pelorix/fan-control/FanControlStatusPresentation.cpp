/*
 * Boils the view model's state down to one status line by testing conditions in a fixed order and
 * returning at the first match. The result is a snapshot that keeps no link to the view model, so
 * it has to be made again after each change.
 */
#include "Pelorix/fan-control/FanControlStatusPresentation.h"

namespace pelorix {

FanControlStatusPresentation FanControlStatusPresentation::make(const FanControlViewModel& viewModel) {
    using Kind = FanControlStatusPresentation::Kind;
    bool buttonsEnabled = viewModel.pendingAdministration() <= 0;
    if (viewModel.isEnablingFanControl()) {
        if (viewModel.fanControlHelperStatus() == FanControlHelperStatus::awaitingApproval) {
            return {Kind::awaitingApproval, std::string(fan_control_texts::awaitingApproval), buttonsEnabled};
        }
        return {Kind::enabling, std::string(fan_control_texts::enabling), buttonsEnabled};
    }
    if (auto failure = viewModel.fanControlFailure()) {
        return {Kind::failure, std::string(failureText(*failure)), buttonsEnabled};
    }
    // A pending preset other than automatic is not a restoration and falls through to the checks
    // below.
    if (viewModel.pendingCoolingPreset() == CoolingPreset::automatic) {
        return {Kind::restoring, std::string(fan_control_texts::restoring), buttonsEnabled};
    }
    // An absent preference counts as off, so the hint shows then too.
    if (viewModel.fanControlEnabled().value_or(false)) return {Kind::nothing, {}, buttonsEnabled};
    return {Kind::disabledHint, std::string(fan_control_texts::disabledHint), buttonsEnabled};
}

}  // namespace pelorix

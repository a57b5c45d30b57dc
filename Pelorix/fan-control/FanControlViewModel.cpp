/*
 * Turns plain view callbacks into coroutines on the view model's main queue. Each public action
 * except declining spawns one small task and drops its handle, so the caller gets neither a result
 * nor a completion signal and learns the outcome from the view model's published state.
 */
#include "Pelorix/fan-control/FanControlViewModel.h"

#include "platform/TaskHandle.h"

namespace pelorix::fan_control_actions {

namespace {

// The view model outlives the views that start these tasks (it owns what they show), so the
// tasks hold it by pointer.
platform::Task<void> choose(FanControlViewModel* viewModel, CoolingPreset preset, bool showsSettings) {
    if (preset == CoolingPreset::custom) {
        co_await viewModel->chooseCustomCooling(showsSettings);
    } else {
        co_await viewModel->applyCoolingPreset(preset);
    }
}

platform::Task<void> retry(FanControlViewModel* viewModel) {
    co_await viewModel->retryFanControl();
    // Read only after the reconnect has been awaited, so it reflects what the retry left behind
    // and not the failure that led to it. Testing it earlier would release the fans even after a
    // successful retry.
    if (viewModel->fanControlFailure()) {
        (void)co_await viewModel->releaseAllToAutomatic();
    }
}

platform::Task<void> applyCustom(FanControlViewModel* viewModel) {
    (void)co_await viewModel->applyCustomCooling();
}

// Cancelling setup is the same operation as switching fan control off.
platform::Task<void> disable(FanControlViewModel* viewModel) {
    co_await viewModel->setFanControlEnabled(false);
}

platform::Task<void> accept(FanControlViewModel* viewModel) {
    co_await viewModel->acceptFanControlExplanation();
}

}  // namespace

void choosePreset(FanControlViewModel& viewModel, CoolingPreset preset, bool showsSettings) {
    (void)platform::spawn(viewModel.mainQueue(), choose(&viewModel, preset, showsSettings));
}

void retryRestoringSystemControl(FanControlViewModel& viewModel) {
    (void)platform::spawn(viewModel.mainQueue(), retry(&viewModel));
}

void applyCustomCooling(FanControlViewModel& viewModel) {
    (void)platform::spawn(viewModel.mainQueue(), applyCustom(&viewModel));
}

void cancelSetup(FanControlViewModel& viewModel) {
    (void)platform::spawn(viewModel.mainQueue(), disable(&viewModel));
}

void acceptExplanation(FanControlViewModel& viewModel) {
    (void)platform::spawn(viewModel.mainQueue(), accept(&viewModel));
}

// Needs no task because it only calls plain setters; all three changes are made before it returns.
void declineExplanation(FanControlViewModel& viewModel) {
    viewModel.setShowsFanControlExplanation(false);
    viewModel.setQueuedCoolingPreset(std::nullopt);
    viewModel.setCoolingPresetMessage(std::nullopt);
}

}  // namespace pelorix::fan_control_actions

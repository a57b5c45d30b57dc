#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/CoolingPreset.h"
#include "Pelorix/fan-control/CustomCoolingDraft.h"
#include "Pelorix/fan-control/FanControlFailure.h"
#include "Pelorix/fan-control/FanControlHelperStatus.h"
#include "Pelorix/fan-control/FanControlRowPresentation.h"
#include "Pelorix/fan-control/FanMotion.h"
#include "Pelorix/fan-control/ObservedFan.h"
#include "platform/MainQueue.h"
#include "platform/Subscription.h"
#include "platform/Task.h"

namespace pelorix {

// What the fan-control views read of the sensors view model, which owns every fan-control state,
// and the operations they hand to it. The views keep no fan-control state of their own: they
// redraw on every change and start each operation as a main-thread task without waiting for it.
// Main thread only.
class FanControlViewModel {
public:
    virtual ~FanControlViewModel() = default;

    // Called after every change of anything below.
    virtual platform::Subscription observeChanges(std::function<void()> changed) = 0;
    // The queue the views start operations on.
    virtual platform::MainQueue& mainQueue() = 0;

    // The fans of the latest sample, in sample order.
    virtual const std::vector<ObservedFan>& observedFans() const = 0;
    // The readings of the latest sample when it is known and valid, in its order; otherwise none
    // (collecting, unsupported, unavailable, or an invalid snapshot).
    virtual std::vector<ControlTemperatureReading> availableReadings() const = 0;
    virtual FanMotion fanMotion() const = 0;

    virtual std::optional<FanControlFailure> fanControlFailure() const = 0;
    virtual FanControlHelperStatus fanControlHelperStatus() const = 0;
    virtual bool showsFanControlExplanation() const = 0;
    virtual bool isEnablingFanControl() const = 0;
    // Helper administration operations in flight.
    virtual std::int64_t pendingAdministration() const = 0;
    virtual bool hasFanControlClient() const = 0;
    // The fan-control preference; none when there are no preferences.
    virtual std::optional<bool> fanControlEnabled() const = 0;

    virtual CoolingPreset activeCoolingPreset() const = 0;
    virtual std::optional<CoolingPreset> pendingCoolingPreset() const = 0;
    virtual std::optional<std::string> coolingPresetMessage() const = 0;
    virtual std::string coolingStatusText() const = 0;
    // None when the preset can be chosen now.
    virtual std::optional<std::string> coolingPresetUnavailableReason(CoolingPreset preset) const = 0;

    virtual std::optional<CustomCoolingDraft> customCoolingDraft() const = 0;
    virtual bool isEditingCustomCooling() const = 0;
    // None when the draft can be applied now (and when there is no draft).
    virtual std::optional<std::string> customCoolingApplyBlockReason() const = 0;
    virtual bool isFanControlReady() const = 0;
    virtual FanControlRowPresentation fanControlRow(const ObservedFan& fan) const = 0;

    // Rewrites the draft in place when there is one; every write republishes the whole draft.
    virtual void modifyCustomCoolingDraft(const std::function<void(CustomCoolingDraft&)>& change) = 0;
    virtual void setShowsFanControlExplanation(bool shows) = 0;
    virtual void setQueuedCoolingPreset(std::optional<CoolingPreset> preset) = 0;
    virtual void setCoolingPresetMessage(std::optional<std::string> message) = 0;

    virtual platform::Task<void> chooseCustomCooling(bool showsFanControlSettings) = 0;
    virtual platform::Task<void> applyCoolingPreset(CoolingPreset preset) = 0;
    virtual platform::Task<bool> applyCustomCooling() = 0;
    virtual void cancelCustomCooling() = 0;
    virtual platform::Task<bool> releaseAllToAutomatic() = 0;
    virtual platform::Task<void> retryFanControl() = 0;
    virtual platform::Task<void> acceptFanControlExplanation() = 0;
    virtual platform::Task<void> setFanControlEnabled(bool enabled) = 0;
};

// The view actions that run an operation as a task of their own and return at once.
namespace fan_control_actions {

// Custom opens the editor (also asking for the fan-control settings when `showsSettings`);
// every other preset is applied.
void choosePreset(FanControlViewModel& viewModel, CoolingPreset preset, bool showsSettings);
// Reconnects, and when a failure is still published afterwards asks to return every fan to
// automatic control, so a failed retry always ends with that request.
void retryRestoringSystemControl(FanControlViewModel& viewModel);
void applyCustomCooling(FanControlViewModel& viewModel);
void cancelSetup(FanControlViewModel& viewModel);
void acceptExplanation(FanControlViewModel& viewModel);
// The alert's Cancel: hides the explanation and forgets the queued preset and the message.
void declineExplanation(FanControlViewModel& viewModel);

}  // namespace fan_control_actions

}  // namespace pelorix

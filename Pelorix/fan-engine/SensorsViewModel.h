#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Pelorix/fan-control/CoolingProfile.h"
#include "Pelorix/fan-control/FanControlRecord.h"
#include "Pelorix/fan-control/FanControlViewModel.h"
#include "Pelorix/fan-control/FanCurveController.h"
#include "Pelorix/fan-engine/FanControlling.h"
#include "Pelorix/modules/SamplingScheduling.h"
#include "Pelorix/sensors/SensorsCatalogNavigation.h"
#include "Pelorix/sensors/SensorsViewModeling.h"
#include "platform/SerialOperationQueue.h"
#include "platform/SubscriberList.h"
#include "platform/TaskHandle.h"
#include "platform/Uuid.h"

namespace pelorix {

class AppPreferences;
class FeatureSettingActions;
class ProductTelemetry;

// One running curve session of a fan.
struct ActiveFanCurve {
    FanCurveController controller;
    FanCurveBinding binding;
    std::int64_t session = 0;
    std::int64_t rpm = 0;  // the last target the helper accepted
};

// The sensors module's coordinator and the owner of every fan-control state: the helper status,
// enabling, presets, Custom cooling, fixed-speed holds, temperature-curve sessions with their
// one-second ticker, releases to Automatic, failures, sleep and termination.
//
// Every helper request runs through one serial operation queue; operations that can be overtaken
// while they wait carry a ticket (a random identifier) and go on after each suspension only while
// their ticket is still the stored one. Main thread only; build it with std::make_shared.
class SensorsViewModel final : public SensorsViewModeling,
                               public FanControlViewModel,
                               public std::enable_shared_from_this<SensorsViewModel> {
public:
    struct Dependencies {
        platform::MainQueue& mainQueue;
        // Both may be absent: without preferences no preset is available; without a fan
        // controller fan control does nothing.
        AppPreferences* appPreferences = nullptr;
        std::shared_ptr<FanControlling> fanController;
        // The wait before a hold that is not immediate is sent.
        platform::ContinuousDuration settleDelay = std::chrono::milliseconds(300);
        ProductTelemetry* productTelemetry = nullptr;
        std::optional<std::string> machineID;
        std::optional<std::string> hardwareModel;
        // Milliseconds on the clock of the samples' capture stamps.
        std::function<std::int64_t()> now;
        // True while the system reports serious or critical thermal pressure.
        std::function<bool()> thermalPressure;
        std::shared_ptr<SamplingScheduling> controlHealthScheduler;
        // Opens the settings window at the sensors page.
        std::function<void()> showFanControlSettings;
        // Speaks a changed cooling status to assistive technologies; none: not spoken.
        std::function<void(const std::string&)> announce;
    };

    explicit SensorsViewModel(Dependencies dependencies);
    ~SensorsViewModel() override;
    SensorsViewModel(const SensorsViewModel&) = delete;
    SensorsViewModel& operator=(const SensorsViewModel&) = delete;

    // Module lifecycle.
    void start() override;
    void stop() override;
    void setVisible(bool visible) override;
    void systemWillSleep() override;
    platform::Task<void> prepareForSleep() override;
    void publish(const SensorsState& state) override;
    ModuleIndicatorPresentation presentation() const override;
    platform::Size popoverContentSize(double maximumHeight) override;

    // Sensors popover and settings page.
    const std::vector<SensorMeasurement>& sensorMeasurements() const override { return sensorMeasurements_; }
    const SensorHistoryStore& sensorHistories() const override { return sensorHistories_; }
    const std::vector<Fan>& observedFans() const override { return observedFans_; }
    const std::optional<std::string>& selectedSensorDetailID() const override { return catalogNavigation_.page(); }
    const std::string& sensorSearch() const override { return catalogNavigation_.search(); }
    void setSensorSearch(std::string search) override;
    void showSensorDetail(const std::string& pageID) override;
    void navigateBack() override;
    double popoverContentHeight() const override;
    TemperatureTrend hottestTemperatureSummary() const override;
    void setMenuBarSensor(const std::string& measurementID) override;
    bool hasFanControlFailure() const override;
    std::optional<std::string> fanControlNotice(const Fan& fan) const override;
    std::string fanControlStateText(const std::string& fanID) const override;
    std::optional<std::string> fanSpeedText(const std::string& fanID) const override { return curveSourceText(fanID); }
    platform::Subscription subscribeChanges(std::function<void()> observer) override;
    FanControlViewModel* fanControl() override { return this; }
    // "<source name> · 71.5°C" for a fan running a curve; none otherwise.
    std::optional<std::string> curveSourceText(const std::string& fanID) const;

    // Fan-control views.
    platform::Subscription observeChanges(std::function<void()> changed) override;
    platform::MainQueue& mainQueue() override { return queue_; }
    std::vector<ControlTemperatureReading> availableReadings() const override;
    FanMotion fanMotion() const override { return fanMotion_; }
    std::optional<FanControlFailure> fanControlFailure() const override { return fanControlFailure_; }
    FanControlHelperStatus fanControlHelperStatus() const override { return fanControlHelperStatus_; }
    bool showsFanControlExplanation() const override { return showsFanControlExplanation_; }
    bool isEnablingFanControl() const override { return isEnablingFanControl_; }
    std::int64_t pendingAdministration() const override { return pendingAdministration_; }
    bool hasFanControlClient() const override { return fanController_ != nullptr; }
    std::optional<bool> fanControlEnabled() const override;
    CoolingPreset activeCoolingPreset() const override { return activeCoolingPreset_; }
    std::optional<CoolingPreset> pendingCoolingPreset() const override { return pendingCoolingPreset_; }
    std::optional<std::string> coolingPresetMessage() const override { return coolingPresetMessage_; }
    std::string coolingStatusText() const override;
    std::optional<std::string> coolingPresetUnavailableReason(CoolingPreset preset) const override;
    std::optional<CustomCoolingDraft> customCoolingDraft() const override { return customCoolingDraft_; }
    bool isEditingCustomCooling() const override { return isEditingCustomCooling_; }
    std::optional<std::string> customCoolingApplyBlockReason() const override;
    bool isFanControlReady() const override;
    FanControlRowPresentation fanControlRow(const ObservedFan& fan) const override;
    void modifyCustomCoolingDraft(const std::function<void(CustomCoolingDraft&)>& change) override;
    void setShowsFanControlExplanation(bool shows) override;
    void setQueuedCoolingPreset(std::optional<CoolingPreset> preset) override;
    void setCoolingPresetMessage(std::optional<std::string> message) override;

    platform::Task<void> chooseCustomCooling(bool showsFanControlSettings) override;
    platform::Task<void> applyCoolingPreset(CoolingPreset preset) override;
    platform::Task<bool> applyCustomCooling() override;
    void cancelCustomCooling() override;
    platform::Task<bool> releaseAllToAutomatic() override;
    platform::Task<void> retryFanControl() override;
    platform::Task<void> acceptFanControlExplanation() override;
    platform::Task<void> setFanControlEnabled(bool enabled) override;

    // Returns once every fan was released (or the release failed) and the helper is disconnected.
    platform::Task<void> prepareForTermination();

    // Fixed-speed holds and curve sessions (also what presets and Custom drive).
    platform::Task<void> holdFan(std::string fanID, std::int64_t rpm, bool immediately);
    void cancelHold(const std::string& fanID);
    void cancelHolds();
    platform::Task<bool> applyTemperatureCurve(std::string fanID, std::string sourceID, double startTemperature,
                                               double fullSpeedTemperature, bool resume);
    platform::Task<void> stopCurve(std::string fanID, FanCurveRestoration reason);
    // The curve Custom would start from for a fan.
    std::optional<FanTemperatureCurve> savedCurve(const std::string& fanID) const;
    bool fansMatchObservedFans(const std::vector<Fan>& fans) const;
    bool fanMatchesCustomDraft(const std::string& fanID, const CustomFanDraft& draft) const;
    CustomFanDraft makeCustomFanDraft(const Fan& fan) const;
    bool curveRecordMatchesPreset(CoolingPreset preset, const std::vector<TemperatureSensorReading>& readings,
                                  const std::vector<Fan>& fans) const;

    // The curve ticker's request: coalesced into at most one further pass.
    void scheduleCurveUpdate();
    platform::Task<void> applyQueuedCoolingPreset();

    // What tests and the lifecycle read.
    const FanControlRecord& curveRecord() const { return curveRecord_; }
    bool hasLoadedCurveRecord() const { return hasLoadedCurveRecord_; }
    bool initialReleaseUnconfirmed() const { return initialReleaseUnconfirmed_; }
    const std::map<std::string, std::int64_t>& manualFanSpeeds() const { return manualFanSpeeds_; }
    const std::map<std::string, std::int64_t>& draftFanSpeeds() const { return draftFanSpeeds_; }
    const std::map<std::string, ActiveFanCurve>& activeCurves() const { return activeCurves_; }
    const std::set<std::string>& applyingCurves() const { return applyingCurves_; }
    const std::map<std::string, std::string>& curveNotices() const { return curveNotices_; }
    std::optional<CoolingPreset> queuedCoolingPreset() const { return queuedCoolingPreset_; }
    std::int64_t pendingFanReleases() const { return pendingFanReleases_; }
    std::int64_t curveInputEpoch() const { return curveInputEpoch_; }
    bool hasFanHardware() const { return hasFanHardware_; }
    bool isSleeping() const { return isSleeping_; }
    bool isTerminating() const { return isTerminating_; }
    bool isStarted() const { return isStarted_; }
    bool isMonitoringControl() const { return static_cast<bool>(controlHealthTask_); }
    bool hasCurveUpdateTask() const { return static_cast<bool>(curveUpdateTask_); }
    bool curveUpdateRequested() const { return curveUpdateRequested_; }
    double maximumPopoverContentHeight() const { return catalogNavigation_.maximumPopoverContentHeight(); }

    // Test seam: the helper status the reconnect step would establish if the helper could be
    // installed. Production never calls it; the reconnect step rewrites it to notInstalled.
    void setFanControlHelperStatusForTesting(FanControlHelperStatus status);

private:
    // Lifecycle and notification.
    void changed();
    void callDidChange();
    void announceCoolingStatusIfChanged();
    void updateControlMonitoring();
    platform::Task<void> runOperation(platform::SerialOperationQueue::Operation operation);
    void spawnStrong(platform::Task<void> task);

    // Enabling and reconnecting.
    platform::Task<void> enableOperation();
    platform::Task<void> enableStep();
    platform::Task<void> reconnect();
    void updateApprovalPolling();
    void finishAdministration();

    // Failures and releases.
    platform::Task<void> performReleaseAll(std::shared_ptr<bool> result);
    bool completePendingRelease(bool succeeded);
    platform::Task<void> handleOperationFailure(std::exception_ptr error);
    platform::Task<void> handleOperationFailure(FanControlFailure failure);
    platform::Task<void> enqueueFailure(FanControlFailure failure);
    void handleConnectionLost();

    // Presets.
    void cancelPendingPreset();
    bool hasFreshPresetReading(const CoolingProfile& plan) const;
    platform::Task<void> recordCurvePreset(CoolingPreset preset, const FanTemperatureCurve& curve,
                                           const std::vector<Fan>& fans);

    // Holds.
    void clearCurveForHold(const std::string& fanID);
    struct HoldRequest;
    platform::Task<void> holdOperation(std::shared_ptr<HoldRequest> hold);

    // Curves.
    struct CurveStart;
    platform::Task<bool> beginOperation(std::shared_ptr<CurveStart> start);
    bool isFreshCapture(const std::optional<FanControlSampleCapture>& capture) const;
    const TemperatureSensorSnapshot* validSnapshot() const;

    // Record.
    void loadCurveRecord();
    void persistCurveRecord(const FanControlRecord& record);
    void commitRecordKeepingFailure(const FanControlRecord& record);
    void stopAllCurves();
    void markCurvesFaulted();

    // Samples.
    void ingestSample(const SensorsState& state);
    void checkHeldFans();

    // Ticker and update pass.
    platform::Task<void> curveUpdatePass();
    platform::Task<void> updatePhase();
    platform::Task<void> restorationPhase();
    platform::Task<void> stopEveryRunningCurve(FanCurveRestoration reason);
    bool passGuardHolds() const;

    platform::MainQueue& queue_;
    platform::SerialOperationQueue operations_;
    platform::SubscriberList<> changes_;
    bool announcementPending_ = false;

    FanControlHelperStatus fanControlHelperStatus_ = FanControlHelperStatus::notInstalled;
    std::optional<FanControlFailure> fanControlFailure_;
    bool showsFanControlExplanation_ = false;
    bool isEnablingFanControl_ = false;
    std::int64_t pendingAdministration_ = 0;
    std::map<std::string, std::int64_t> manualFanSpeeds_;
    std::map<std::string, std::int64_t> draftFanSpeeds_;
    bool hasFanHardware_ = false;
    CoolingPreset activeCoolingPreset_ = CoolingPreset::automatic;
    std::optional<CoolingPreset> pendingCoolingPreset_;
    std::optional<std::string> coolingPresetMessage_;
    std::optional<platform::Uuid> coolingPresetTicket_;
    std::optional<CoolingPreset> queuedCoolingPreset_;
    std::int64_t pendingFanReleases_ = 0;
    std::optional<std::string> lastAnnouncedCoolingStatus_;
    std::optional<CustomCoolingDraft> customCoolingDraft_;
    bool isEditingCustomCooling_ = false;
    std::optional<CustomCoolingDraft> savedCustomCoolingDraft_;
    std::vector<Fan> observedFans_;
    FanMotion fanMotion_;
    std::vector<SensorMeasurement> sensorMeasurements_;
    SensorHistoryStore sensorHistories_;
    SensorsCatalogNavigation catalogNavigation_;
    AppPreferences* appPreferences_;
    std::shared_ptr<FanControlling> fanController_;
    platform::ContinuousDuration settleDelay_;
    std::shared_ptr<FeatureSettingActions> featureSettingActions_;
    std::map<std::string, platform::TaskHandle> pendingHolds_;
    std::map<std::string, platform::Uuid> holdTickets_;
    bool isSleeping_ = false;
    bool isVisible_ = true;
    bool isTerminating_ = false;
    bool isStarted_ = false;
    platform::TaskHandle approvalPolling_;
    platform::Uuid connectionGeneration_;
    std::optional<std::string> fanControlMachineID_;
    std::optional<std::string> fanControlHardwareModel_;
    std::function<std::int64_t()> fanControlNow_;
    std::function<bool()> thermalPressure_;
    bool initialReleaseUnconfirmed_ = false;
    FanControlRecord curveRecord_;
    bool hasLoadedCurveRecord_ = false;
    bool stopAllRestorationAfterLoad_ = false;
    std::set<std::string> stoppedCurveIDsAfterLoad_;
    std::map<std::string, ActiveFanCurve> activeCurves_;
    std::set<std::string> applyingCurves_;
    std::map<std::string, platform::Uuid> curveTickets_;
    std::map<std::string, std::string> curveNotices_;
    std::int64_t curveInputEpoch_ = 0;
    platform::TaskHandle curveUpdateTask_;
    bool curveUpdateRequested_ = false;
    platform::TaskHandle controlHealthTask_;
    std::shared_ptr<SamplingScheduling> controlHealthScheduler_;
    std::function<void()> showFanControlSettings_;
    std::function<void(const std::string&)> announce_;
    // Lets handlers handed to the client tell whether this object still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelorix

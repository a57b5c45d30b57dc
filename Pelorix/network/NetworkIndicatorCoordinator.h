#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModuleIndicatorCoordinating.h"
#include "Pelorix/network/NetworkIndicator.h"
#include "Pelorix/network/NetworkSpeedViewModel.h"
#include "Pelorix/readers/NetworkSnapshotReading.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

namespace pelorix {

class AppPreferences;

namespace platform {
class LocalAddressChangeWatching;
class MainQueue;
class WorkerThreads;
}  // namespace platform

// The object behind the network status item and popover. Besides publishing the sampled
// throughput it drives the local-address reads (one at a time, off the main thread, and only
// when the kernel reported a change, the measured interfaces changed or nothing was read yet), the
// per-process bandwidth demand while the popover is open, and, as the preferences say, the
// public-status lookup and the Wi-Fi details. Main thread only.
class NetworkIndicatorCoordinator final : public ModuleIndicatorCoordinating<NetworkIndicator, NetworkThroughputHistory> {
public:
    struct Services {
        std::shared_ptr<const NetworkInterfaceDetailsReading> interfaceDetailsReader;
        std::shared_ptr<PublicNetworkStatusLookingUp> publicNetworkStatusLookup;
        std::shared_ptr<WiFiDetailsProviding> wifiDetailsProvider;
        std::shared_ptr<NetworkProcessBandwidthDemanding> processBandwidthDemand;  // may be none
        // Where the user changes the location permission the Wi-Fi details need.
        std::function<void()> openLocationSettings;
        platform::MainQueue* mainQueue = nullptr;
        platform::WorkerThreads* workers = nullptr;
        // Asked after every sample, on the main thread; none reads the addresses after every sample.
        std::shared_ptr<platform::LocalAddressChangeWatching> addressChanges;
    };

    NetworkIndicatorCoordinator(AppPreferences& appPreferences, Services services);
    ~NetworkIndicatorCoordinator() override;

    NetworkSpeedViewModel& viewModel() { return viewModel_; }
    const NetworkSpeedViewModel& viewModel() const { return viewModel_; }
    double maximumContentHeight() const { return maximumContentHeight_.value(); }
    platform::Subscription subscribeMaximumContentHeight(std::function<void(const double&)> observer) {
        return maximumContentHeight_.subscribe(std::move(observer));
    }
    bool isProcessBandwidthDemanded() const { return isProcessBandwidthDemanded_; }
    bool isInterfaceDetailsReadRunning() const { return interfaceDetailsReadInterfaces_.has_value(); }

    // ModuleIndicatorCoordinating.
    NetworkThroughputState state() const override { return viewModel_.featureState().throughputState; }
    NetworkThroughputHistory history() const override { return viewModel_.featureState().history; }
    NetworkMenuBarPresentation menuBarPresentation() const override { return viewModel_.menuBarPresentation(); }
    ModuleIndicatorPresentation presentation() const override {
        return viewModel_.indicatorPresentation().moduleIndicatorPresentation();
    }
    const std::function<void()>& didChange() const override { return didChange_; }
    void setDidChange(std::function<void()> didChange) override { didChange_ = std::move(didChange); }
    void start() override {}
    void stop() override {}
    void publish(const NetworkThroughputState& state) override;
    void setMenuBarPresentation(const NetworkMenuBarPresentation& choice) override {
        viewModel_.setMenuBarPresentation(choice);
    }
    void setVisible(bool visible) override;
    void setPopoverPresented(bool presented) override;
    void systemWillSleep() override {}
    platform::Task<void> prepareForSleep() override;
    platform::Size popoverContentSize(double maximumHeight) override;

    // The popover's actions.
    void performWiFiRecoveryAction(WiFiDetailsRecoveryAction action);
    void selectHistoryWindow(NetworkThroughputHistoryWindow window);

private:
    void notifyChange() const {
        if (didChange_) didChange_();
    }
    void startObserving();
    void stopObserving();
    void setPublicNetworkStatusEnabled(bool enabled);
    void setWiFiDetailsEnabled(bool enabled, bool requestingAccess);
    NetworkThroughputState withShownTopProcesses(const NetworkThroughputState& state);
    void scheduleInterfaceDetailsRead(const NetworkThroughputState& state);
    bool takeAddressChanges();
    void startInterfaceDetailsRead(const std::vector<MeasuredInterface>& interfaces);
    void applyInterfaceDetailsRead(const std::optional<std::vector<MeasuredInterfaceDetails>>& result,
                                   const std::vector<MeasuredInterface>& readFor);

    AppPreferences& appPreferences_;
    Services services_;
    NetworkSpeedViewModel viewModel_;
    platform::Published<double> maximumContentHeight_{0};
    std::function<void()> didChange_;
    std::shared_ptr<bool> alive_;

    // The running read's interfaces; its result is dropped when invalidated.
    std::optional<std::vector<MeasuredInterface>> interfaceDetailsReadInterfaces_;
    bool isInterfaceDetailsReadInvalidated_ = false;
    // What the shown addresses were read for; none until a read succeeds for the measured
    // interfaces, and again once the shown addresses may no longer be current.
    std::optional<std::vector<MeasuredInterface>> interfaceDetailsReadFor_;
    platform::Subscription historyWindowObservation_;
    platform::Subscription publicNetworkStatusEnabledObservation_;
    platform::Subscription wifiDetailsEnabledObservation_;
    bool isPublicNetworkStatusLookupStarted_ = false;
    bool isWiFiDetailsProviderStarted_ = false;
    bool hasObservedInitialWiFiDetailsPreference_ = false;
    bool isProcessBandwidthDemanded_ = false;
    // Samples published since the popover opened; the first may have been taken before.
    int publishesSincePopoverOpened_ = 0;
};

}  // namespace pelorix

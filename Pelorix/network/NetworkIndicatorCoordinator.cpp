#include "Pelorix/network/NetworkIndicatorCoordinator.h"

#include <algorithm>
#include <exception>

#include "Pelorix/app/AppPreferences.h"
#include "Pelorix/network/NetworkConnectionsLayout.h"
#include "platform/Background.h"
#include "platform/TaskHandle.h"

namespace pelorix {

namespace {

std::vector<MeasuredInterfaceDetails> withoutAddresses(const std::vector<MeasuredInterface>& interfaces) {
    std::vector<MeasuredInterfaceDetails> result;
    result.reserve(interfaces.size());
    for (const auto& interface : interfaces) result.push_back({interface, {}});
    return result;
}

// A coroutine: everything it needs comes in by value. The coordinator is reached only through
// `alive`, which it clears when it goes away.
platform::Task<void> readInterfaceDetails(std::weak_ptr<bool> alive, NetworkIndicatorCoordinator* coordinator,
                                          std::shared_ptr<const NetworkInterfaceDetailsReading> reader,
                                          std::vector<MeasuredInterface> interfaces, platform::WorkerThreads* workers,
                                          std::function<void(NetworkIndicatorCoordinator*,
                                                             const std::vector<MeasuredInterfaceDetails>&,
                                                             const std::vector<MeasuredInterface>&)> apply) {
    const std::function<std::vector<MeasuredInterfaceDetails>(std::stop_token)> read =
        [reader, interfaces](std::stop_token) {
            try {
                return reader->readDetails(interfaces);
            } catch (const std::exception&) {
                return withoutAddresses(interfaces);
            }
        };
    auto result = co_await platform::runInBackground(*workers, read);
    const auto token = alive.lock();
    if (!token || !*token) co_return;
    apply(coordinator, result, interfaces);
}

}  // namespace

NetworkIndicatorCoordinator::NetworkIndicatorCoordinator(AppPreferences& appPreferences, Services services)
    : appPreferences_(appPreferences), services_(std::move(services)), alive_(std::make_shared<bool>(true)) {}

NetworkIndicatorCoordinator::~NetworkIndicatorCoordinator() {
    *alive_ = false;
}

void NetworkIndicatorCoordinator::publish(const NetworkThroughputState& state) {
    viewModel_.publish(state);
    scheduleInterfaceDetailsRead(viewModel_.featureState().throughputState);
}

platform::Task<void> NetworkIndicatorCoordinator::prepareForSleep() {
    co_return;
}

// Local addresses.

void NetworkIndicatorCoordinator::scheduleInterfaceDetailsRead(const NetworkThroughputState& state) {
    const auto* sample = state.sample();
    if (sample && !sample->measuredInterfaces.empty()) {
        const auto& measured = sample->measuredInterfaces;
        if (!interfaceDetailsReadInterfaces_) {
            startInterfaceDetailsRead(measured);
        } else if (*interfaceDetailsReadInterfaces_ == measured && !isInterfaceDetailsReadInvalidated_) {
            queuedInterfaceDetailsInterfaces_.reset();
        } else {
            queuedInterfaceDetailsInterfaces_ = measured;
            isInterfaceDetailsReadInvalidated_ = true;
        }
        return;
    }
    queuedInterfaceDetailsInterfaces_.reset();
    if (interfaceDetailsReadInterfaces_) isInterfaceDetailsReadInvalidated_ = true;
}

void NetworkIndicatorCoordinator::startInterfaceDetailsRead(const std::vector<MeasuredInterface>& interfaces) {
    if (!services_.interfaceDetailsReader || !services_.mainQueue || !services_.workers) return;
    interfaceDetailsReadInterfaces_ = interfaces;
    isInterfaceDetailsReadInvalidated_ = false;
    platform::spawn(*services_.mainQueue,
                    readInterfaceDetails(alive_, this, services_.interfaceDetailsReader, interfaces, services_.workers,
                                         [](NetworkIndicatorCoordinator* self,
                                            const std::vector<MeasuredInterfaceDetails>& result,
                                            const std::vector<MeasuredInterface>& readFor) {
                                             self->applyInterfaceDetailsRead(result, readFor);
                                         }));
}

void NetworkIndicatorCoordinator::applyInterfaceDetailsRead(const std::vector<MeasuredInterfaceDetails>& result,
                                                            const std::vector<MeasuredInterface>& readFor) {
    if (!interfaceDetailsReadInterfaces_ || *interfaceDetailsReadInterfaces_ != readFor) return;
    const bool invalidated = isInterfaceDetailsReadInvalidated_;
    interfaceDetailsReadInterfaces_.reset();
    isInterfaceDetailsReadInvalidated_ = false;
    if (!invalidated) {
        viewModel_.setInterfaceDetails(result, readFor);
        notifyChange();
    }
    if (queuedInterfaceDetailsInterfaces_) {
        const auto queued = std::move(*queuedInterfaceDetailsInterfaces_);
        queuedInterfaceDetailsInterfaces_.reset();
        const auto* sample = viewModel_.featureState().throughputState.sample();
        if (sample && sample->measuredInterfaces == queued) startInterfaceDetailsRead(queued);
    }
}

// Visibility and the preferences.

void NetworkIndicatorCoordinator::setVisible(bool visible) {
    if (visible) {
        startObserving();
        return;
    }
    if (isProcessBandwidthDemanded_) {
        isProcessBandwidthDemanded_ = false;
        if (services_.processBandwidthDemand) services_.processBandwidthDemand->endProcessBandwidthDemand();
    }
    stopObserving();
    queuedInterfaceDetailsInterfaces_.reset();
    if (interfaceDetailsReadInterfaces_) isInterfaceDetailsReadInvalidated_ = true;
}

void NetworkIndicatorCoordinator::startObserving() {
    if (historyWindowObservation_.isActive() || publicNetworkStatusEnabledObservation_.isActive() ||
        wifiDetailsEnabledObservation_.isActive()) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    auto lastWindow = std::make_shared<std::optional<NetworkThroughputHistoryWindow>>();
    historyWindowObservation_ = appPreferences_.networkThroughputHistoryWindow.subscribe(
        [this, alive, lastWindow](const NetworkThroughputHistoryWindow& window) {
            if (alive.expired() || *lastWindow == window) return;
            *lastWindow = window;
            viewModel_.setHistoryWindow(window);
            notifyChange();
        });
    auto lastPublic = std::make_shared<std::optional<bool>>();
    publicNetworkStatusEnabledObservation_ =
        appPreferences_.publicNetworkStatusEnabled.subscribe([this, alive, lastPublic](const bool& enabled) {
            if (alive.expired() || *lastPublic == enabled) return;
            *lastPublic = enabled;
            setPublicNetworkStatusEnabled(enabled);
        });
    hasObservedInitialWiFiDetailsPreference_ = false;
    auto lastWiFi = std::make_shared<std::optional<bool>>();
    wifiDetailsEnabledObservation_ =
        appPreferences_.wifiDetailsEnabled.subscribe([this, alive, lastWiFi](const bool& enabled) {
            if (alive.expired() || *lastWiFi == enabled) return;
            *lastWiFi = enabled;
            const bool observedBefore = hasObservedInitialWiFiDetailsPreference_;
            hasObservedInitialWiFiDetailsPreference_ = true;
            // Only a switch made while the module is shown asks for permission.
            setWiFiDetailsEnabled(enabled, enabled && observedBefore);
        });
}

void NetworkIndicatorCoordinator::stopObserving() {
    historyWindowObservation_.cancel();
    publicNetworkStatusEnabledObservation_.cancel();
    if (isPublicNetworkStatusLookupStarted_) {
        services_.publicNetworkStatusLookup->stop();
        isPublicNetworkStatusLookupStarted_ = false;
    }
    viewModel_.setPublicNetworkStatusState(PublicNetworkStatusState::disabled());
    notifyChange();
    wifiDetailsEnabledObservation_.cancel();
    hasObservedInitialWiFiDetailsPreference_ = false;
    if (isWiFiDetailsProviderStarted_) {
        services_.wifiDetailsProvider->stop();
        isWiFiDetailsProviderStarted_ = false;
    }
    viewModel_.setWiFiDetailsState(WiFiDetailsState::of(WiFiDetailsState::Kind::disabled));
    notifyChange();
}

void NetworkIndicatorCoordinator::setPublicNetworkStatusEnabled(bool enabled) {
    if (enabled) {
        if (isPublicNetworkStatusLookupStarted_ || !services_.publicNetworkStatusLookup) return;
        isPublicNetworkStatusLookupStarted_ = true;
        viewModel_.setPublicNetworkStatusState(PublicNetworkStatusState::checking());
        notifyChange();
        std::weak_ptr<bool> alive = alive_;
        services_.publicNetworkStatusLookup->start([this, alive](const std::optional<std::string>& address) {
            if (alive.expired() || !isPublicNetworkStatusLookupStarted_) return;
            viewModel_.setPublicNetworkStatusState(address ? PublicNetworkStatusState::known(*address)
                                                           : PublicNetworkStatusState::unavailable());
            notifyChange();
        });
        return;
    }
    if (isPublicNetworkStatusLookupStarted_) {
        services_.publicNetworkStatusLookup->stop();
        isPublicNetworkStatusLookupStarted_ = false;
    }
    viewModel_.setPublicNetworkStatusState(PublicNetworkStatusState::disabled());
    notifyChange();
}

void NetworkIndicatorCoordinator::setWiFiDetailsEnabled(bool enabled, bool requestingAccess) {
    if (enabled) {
        if (!services_.wifiDetailsProvider) return;
        if (!isWiFiDetailsProviderStarted_) {
            isWiFiDetailsProviderStarted_ = true;
            viewModel_.setWiFiDetailsState(WiFiDetailsState::of(WiFiDetailsState::Kind::checking));
            notifyChange();
            std::weak_ptr<bool> alive = alive_;
            services_.wifiDetailsProvider->start([this, alive](const WiFiDetailsState& state) {
                if (alive.expired() || !isWiFiDetailsProviderStarted_) return;
                viewModel_.setWiFiDetailsState(state);
                notifyChange();
            });
        }
        if (requestingAccess) services_.wifiDetailsProvider->requestAccess();
        return;
    }
    if (isWiFiDetailsProviderStarted_) {
        services_.wifiDetailsProvider->stop();
        isWiFiDetailsProviderStarted_ = false;
    }
    viewModel_.setWiFiDetailsState(WiFiDetailsState::of(WiFiDetailsState::Kind::disabled));
    notifyChange();
}

// The popover.

void NetworkIndicatorCoordinator::setPopoverPresented(bool presented) {
    if (presented == isProcessBandwidthDemanded_) return;
    isProcessBandwidthDemanded_ = presented;
    if (!services_.processBandwidthDemand) return;
    if (presented) {
        services_.processBandwidthDemand->beginProcessBandwidthDemand();
    } else {
        services_.processBandwidthDemand->endProcessBandwidthDemand();
    }
}

platform::Size NetworkIndicatorCoordinator::popoverContentSize(double maximumHeight) {
    const auto& feature = viewModel_.featureState();
    const bool showsPublic = feature.publicNetworkStatusState.kind != PublicNetworkStatusState::Kind::disabled;
    const bool showsWiFi = feature.wifiDetailsState.kind != WiFiDetailsState::Kind::disabled;
    const double base = showsPublic ? NetworkPopoverHeights::reservedWithPublicStatus
                                    : NetworkPopoverHeights::reservedWithoutPublicStatus;
    const double wifi = showsWiFi ? NetworkPopoverHeights::wifiSection : 0;
    const double minimumList = NetworkPopoverHeights::minimumListHeight;
    const double effectiveMaximum = std::max(maximumHeight, base + wifi + minimumList);
    if (maximumContentHeight_.value() != effectiveMaximum) maximumContentHeight_.set(effectiveMaximum);
    const double list = networkConnectionsListHeight(feature.interfaceDetails, showsPublic, showsWiFi, effectiveMaximum);
    return {NetworkPopoverHeights::width, std::min(effectiveMaximum, base + wifi + std::max(list, minimumList))};
}

void NetworkIndicatorCoordinator::performWiFiRecoveryAction(WiFiDetailsRecoveryAction action) {
    const auto offered = WiFiDetailsPresentation::make(viewModel_.featureState().wifiDetailsState).recoveryAction;
    if (!offered || *offered != action) return;
    if (action == WiFiDetailsRecoveryAction::openLocationSettings) {
        if (services_.openLocationSettings) services_.openLocationSettings();
    } else if (services_.wifiDetailsProvider) {
        services_.wifiDetailsProvider->requestAccess();
    }
}

void NetworkIndicatorCoordinator::selectHistoryWindow(NetworkThroughputHistoryWindow window) {
    // Stored at once; the window observation updates the history. No usage signal on this path.
    appPreferences_.networkThroughputHistoryWindow.set(window);
    appPreferences_.store().setNetworkThroughputHistoryWindow(window);
}

}  // namespace pelorix

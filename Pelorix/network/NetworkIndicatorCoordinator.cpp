#include "Pelorix/network/NetworkIndicatorCoordinator.h"

#include <algorithm>
#include <exception>

#include "Pelorix/network/NetworkConnectionsLayout.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "platform/Background.h"
#include "platform/TaskHandle.h"
#include "platform/readers/LinuxLocalAddressChangeWatch.h"

namespace pelorix {

namespace {

std::vector<MeasuredInterfaceDetails> withoutAddresses(const std::vector<MeasuredInterface>& interfaces) {
    std::vector<MeasuredInterfaceDetails> result;
    result.reserve(interfaces.size());
    for (const auto& interface : interfaces) result.push_back({interface, {}});
    return result;
}

using InterfaceDetailsRead = std::optional<std::vector<MeasuredInterfaceDetails>>;  // none: the read failed

// A coroutine: everything it needs comes in by value. The coordinator is reached only through
// `alive`, which it clears when it goes away.
platform::Task<void> readInterfaceDetails(std::weak_ptr<bool> alive, NetworkIndicatorCoordinator* coordinator,
                                          std::shared_ptr<const NetworkInterfaceDetailsReading> reader,
                                          std::vector<MeasuredInterface> interfaces, platform::WorkerThreads* workers,
                                          std::function<void(NetworkIndicatorCoordinator*, const InterfaceDetailsRead&,
                                                             const std::vector<MeasuredInterface>&)> apply) {
    const std::function<InterfaceDetailsRead(std::stop_token)> read = [reader, interfaces](std::stop_token) {
        try {
            return InterfaceDetailsRead(reader->readDetails(interfaces));
        } catch (const std::exception&) {
            return InterfaceDetailsRead();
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
    viewModel_.publish(withShownTopProcesses(state));
    scheduleInterfaceDetailsRead(viewModel_.featureState().throughputState);
}

platform::Task<void> NetworkIndicatorCoordinator::prepareForSleep() {
    co_return;
}

// Local addresses. They almost never change, so a sample costs one non-blocking look at the
// change watch; a read (a worker, two kernel dumps, a post back) happens only when the kernel
// reported a change, the measured interfaces changed, or nothing current was read yet.

void NetworkIndicatorCoordinator::scheduleInterfaceDetailsRead(const NetworkThroughputState& state) {
    const auto* sample = state.sample();
    if (!sample || sample->measuredInterfaces.empty()) {
        // The view model dropped the addresses with the sample.
        interfaceDetailsReadFor_.reset();
        if (interfaceDetailsReadInterfaces_) isInterfaceDetailsReadInvalidated_ = true;
        return;
    }
    const auto& measured = sample->measuredInterfaces;
    if (interfaceDetailsReadInterfaces_) {
        // One read at a time. Changes reported meanwhile stay in the watch for the next sample;
        // a read for other interfaces is dropped and the current ones are read when it ends.
        if (*interfaceDetailsReadInterfaces_ != measured) isInterfaceDetailsReadInvalidated_ = true;
        return;
    }
    // The watch is always drained, so that a change seen now is not reported again later.
    const bool changed = takeAddressChanges();
    if (changed || interfaceDetailsReadFor_ != measured) startInterfaceDetailsRead(measured);
}

bool NetworkIndicatorCoordinator::takeAddressChanges() {
    return !services_.addressChanges || services_.addressChanges->takeChanges();
}

void NetworkIndicatorCoordinator::startInterfaceDetailsRead(const std::vector<MeasuredInterface>& interfaces) {
    if (!services_.interfaceDetailsReader || !services_.mainQueue || !services_.workers) return;
    interfaceDetailsReadInterfaces_ = interfaces;
    isInterfaceDetailsReadInvalidated_ = false;
    platform::spawn(*services_.mainQueue,
                    readInterfaceDetails(alive_, this, services_.interfaceDetailsReader, interfaces, services_.workers,
                                         [](NetworkIndicatorCoordinator* self, const InterfaceDetailsRead& result,
                                            const std::vector<MeasuredInterface>& readFor) {
                                             self->applyInterfaceDetailsRead(result, readFor);
                                         }));
}

void NetworkIndicatorCoordinator::applyInterfaceDetailsRead(const InterfaceDetailsRead& result,
                                                            const std::vector<MeasuredInterface>& readFor) {
    if (!interfaceDetailsReadInterfaces_ || *interfaceDetailsReadInterfaces_ != readFor) return;
    const bool invalidated = isInterfaceDetailsReadInvalidated_;
    interfaceDetailsReadInterfaces_.reset();
    isInterfaceDetailsReadInvalidated_ = false;
    const auto* sample = viewModel_.featureState().throughputState.sample();
    if (!sample || sample->measuredInterfaces.empty()) return;
    if (!invalidated) {
        // A failed read shows no addresses and is retried after the next sample.
        if (result) {
            interfaceDetailsReadFor_ = readFor;
        } else {
            interfaceDetailsReadFor_.reset();
        }
        if (viewModel_.setInterfaceDetails(result ? *result : withoutAddresses(readFor), readFor)) notifyChange();
        return;
    }
    // The interfaces moved on while the dropped read ran: read the current ones now.
    if (sample->measuredInterfaces != readFor) startInterfaceDetailsRead(sample->measuredInterfaces);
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
    // A read dropped now may have been the answer to a change the watch no longer holds.
    interfaceDetailsReadFor_.reset();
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

// Processes are measured only while the popover is open, so a sample taken while it was closed
// says their list is unavailable, and so may the one in flight as it opens. Until a sample taken
// while it is open arrives, the popover opens on "Collecting…", as the other monitors' do.
NetworkThroughputState NetworkIndicatorCoordinator::withShownTopProcesses(const NetworkThroughputState& state) {
    const bool mayPredateThePopover = !isProcessBandwidthDemanded_ || publishesSincePopoverOpened_++ == 0;
    const auto* sample = state.sample();
    if (!mayPredateThePopover || !sample || !sample->topProcesses.isUnavailable()) return state;
    return state.withTopProcessesCollecting();
}

void NetworkIndicatorCoordinator::setPopoverPresented(bool presented) {
    if (presented == isProcessBandwidthDemanded_) return;
    isProcessBandwidthDemanded_ = presented;
    publishesSincePopoverOpened_ = 0;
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

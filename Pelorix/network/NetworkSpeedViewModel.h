#pragma once

#include <functional>
#include <vector>

#include "Pelorix/network/NetworkInterfaceDetails.h"
#include "Pelorix/network/NetworkMenuBarPresentation.h"
#include "Pelorix/network/NetworkSpeedPresentation.h"
#include "Pelorix/network/NetworkThroughputHistory.h"
#include "Pelorix/network/PublicNetworkStatus.h"
#include "Pelorix/network/WiFiDetails.h"
#include "platform/Published.h"

namespace pelorix {

// Everything the network module shows, as one value so observers never see half a change.
struct NetworkSpeedFeatureState {
    NetworkThroughputState throughputState = NetworkThroughputState::collecting();  // validated
    NetworkThroughputHistory history;
    std::vector<MeasuredInterfaceDetails> interfaceDetails;  // in the order of the measured interfaces
    PublicNetworkStatusState publicNetworkStatusState = PublicNetworkStatusState::disabled();
    WiFiDetailsState wifiDetailsState = WiFiDetailsState::of(WiFiDetailsState::Kind::disabled);

    friend bool operator==(const NetworkSpeedFeatureState&, const NetworkSpeedFeatureState&) = default;
};

// The network module's observable state; the coordinator is its only writer. Every write
// publishes, changed or not, except addresses equal to the shown ones. Main thread only.
class NetworkSpeedViewModel {
public:
    NetworkSpeedViewModel();

    const NetworkSpeedFeatureState& featureState() const { return featureState_.value(); }
    NetworkMenuBarPresentation menuBarPresentation() const { return menuBarPresentation_.value(); }
    void setMenuBarPresentation(NetworkMenuBarPresentation choice) { menuBarPresentation_.set(choice); }

    // Observers get the current value at once and every new one.
    platform::Subscription subscribeFeatureState(std::function<void(const NetworkSpeedFeatureState&)> observer) {
        return featureState_.subscribe(std::move(observer));
    }

    void publish(const NetworkThroughputState& state);
    void setHistoryWindow(NetworkThroughputHistoryWindow window);
    void setPublicNetworkStatusState(const PublicNetworkStatusState& state);
    void setWiFiDetailsState(const WiFiDetailsState& state);
    // Applied only while the current sample measures exactly these interfaces, in this order.
    // Returns whether the shown addresses changed; nothing is published when they did not.
    bool setInterfaceDetails(const std::vector<MeasuredInterfaceDetails>& details,
                             const std::vector<MeasuredInterface>& readFor);

    NetworkSpeedIndicatorPresentation indicatorPresentation() const;

private:
    void assign(NetworkSpeedFeatureState state) { featureState_.set(std::move(state)); }

    platform::Published<NetworkSpeedFeatureState> featureState_;
    platform::Published<NetworkMenuBarPresentation> menuBarPresentation_;
};

}  // namespace pelorix

/*
 * Holds the network module's state as one published value, so each change replaces or edits the
 * whole of it. A new sample enters through publish, which validates it, extends the history and
 * keeps the addresses that still fit. The other feature-state setters copy the current state,
 * replace one part and publish the copy through assign. Addresses arrive on their own, after the
 * sample they were read for, so both they and the ones already shown are paired against the
 * current sample's interfaces.
 */
#include "Pelorix/network/NetworkSpeedViewModel.h"

#include <unordered_map>

namespace pelorix {

namespace {

// For each measured interface, the addresses of the first detail that describes the very same
// interface (identity and type); none otherwise.
std::vector<MeasuredInterfaceDetails> paired(const std::vector<MeasuredInterface>& measured,
                                             const std::vector<MeasuredInterfaceDetails>& details) {
    // The map points into the caller's vector, which must stay unchanged until the pairing is
    // done; emplace keeps the first of two details with the same identity.
    std::unordered_map<NetworkInterfaceID, const MeasuredInterfaceDetails*> byIdentity;
    for (const auto& detail : details) byIdentity.emplace(detail.interface.id, &detail);
    std::vector<MeasuredInterfaceDetails> result;
    result.reserve(measured.size());
    for (const auto& interface : measured) {
        MeasuredInterfaceDetails entry{interface, {}};
        const auto found = byIdentity.find(interface.id);
        if (found != byIdentity.end() && found->second->interface == interface) {
            entry.localAddresses = found->second->localAddresses;
        }
        // Unmatched interfaces are added too, with no addresses, so the result has the length and
        // order of the measured list.
        result.push_back(std::move(entry));
    }
    return result;
}

}  // namespace

NetworkSpeedViewModel::NetworkSpeedViewModel()
    : featureState_(NetworkSpeedFeatureState{}), menuBarPresentation_(NetworkMenuBarPresentation::text) {}

void NetworkSpeedViewModel::publish(const NetworkThroughputState& state) {
    // While no popover listens, the history grows in place instead of being copied every sample.
    featureState_.update([&state](NetworkSpeedFeatureState& next) {
        // Validation comes first because the history and the addresses below read the stored
        // state: an invalid rate thus clears both.
        next.throughputState = state.validated();
        next.history.append(next.throughputState);
        const auto* sample = next.throughputState.sample();
        if (sample && !sample->measuredInterfaces.empty()) {
            // Carries the last known addresses over to the new sample until a fresh read arrives.
            next.interfaceDetails = paired(sample->measuredInterfaces, next.interfaceDetails);
        } else {
            next.interfaceDetails.clear();
        }
    });
}

void NetworkSpeedViewModel::setHistoryWindow(NetworkThroughputHistoryWindow window) {
    NetworkSpeedFeatureState next = featureState();
    next.history.window = window;
    assign(std::move(next));
}

void NetworkSpeedViewModel::setPublicNetworkStatusState(const PublicNetworkStatusState& state) {
    NetworkSpeedFeatureState next = featureState();
    next.publicNetworkStatusState = state;
    assign(std::move(next));
}

void NetworkSpeedViewModel::setWiFiDetailsState(const WiFiDetailsState& state) {
    NetworkSpeedFeatureState next = featureState();
    next.wifiDetailsState = state;
    assign(std::move(next));
}

bool NetworkSpeedViewModel::setInterfaceDetails(const std::vector<MeasuredInterfaceDetails>& details,
                                                const std::vector<MeasuredInterface>& readFor) {
    const auto* sample = featureState().throughputState.sample();
    if (!sample || sample->measuredInterfaces != readFor) return false;  // stale
    auto interfaceDetails = paired(sample->measuredInterfaces, details);
    // Compares after pairing, so details that differ only in order or in unmeasured interfaces do
    // not wake the observers.
    if (interfaceDetails == featureState().interfaceDetails) return false;
    NetworkSpeedFeatureState next = featureState();
    next.interfaceDetails = std::move(interfaceDetails);
    assign(std::move(next));
    return true;
}

NetworkSpeedIndicatorPresentation NetworkSpeedViewModel::indicatorPresentation() const {
    return NetworkSpeedIndicatorPresentation::make(featureState().throughputState, featureState().history,
                                                   menuBarPresentation());
}

}  // namespace pelorix

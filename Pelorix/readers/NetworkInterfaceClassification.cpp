#include "Pelorix/readers/NetworkInterfaceClassification.h"

namespace pelorix {

namespace {

using Functional = NetworkInterfaceFunctionalType;
using Layer = NetworkInterfaceLayer;
using Relationship = NetworkInterfaceRelationship;

NetworkInterfaceClassification baseClassification(SystemInterfaceType type) {
    switch (type) {
        case SystemInterfaceType::ethernet: return {Functional::wired, Layer::hardware, Relationship::unknown};
        case SystemInterfaceType::ieee80211:
            return {Functional::wifiInfrastructure, Layer::hardware, Relationship::unknown};
        case SystemInterfaceType::wwan: return {Functional::cellular, Layer::hardware, Relationship::unknown};
        case SystemInterfaceType::bond:
        case SystemInterfaceType::vlan: return {Functional::unknown, Layer::aggregate, Relationship::layered};
        case SystemInterfaceType::tunnel: return {Functional::unknown, Layer::tunnel, Relationship::layered};
        case SystemInterfaceType::other: break;
    }
    return {};
}

}  // namespace

NetworkInterfaceClassification classifyInterface(const SystemInterfaceFacts& facts) {
    auto base = baseClassification(facts.type);
    if (base.layer != Layer::hardware) return base;
    if (facts.isLayeredOverAnother) return {base.functionalType, Layer::virtual_, Relationship::layered};
    if (!facts.hardwareAddress || !facts.supportsIP) return {};
    return {base.functionalType, Layer::hardware, Relationship::standalone};
}

bool isMeasuredLink(const NetworkInterfaceClassification& classification) {
    return classification.layer == Layer::hardware && classification.relationship == Relationship::standalone &&
           classification.functionalType != Functional::unknown;
}

}  // namespace pelorix

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/ReaderError.h"

namespace pelorix {

enum class NetworkInterfaceFunctionalType { wired, wifiInfrastructure, cellular, unknown };

// `virtual_` carries a trailing underscore only because `virtual` is a C++ keyword.
enum class NetworkInterfaceLayer { hardware, loopback, directLink, virtual_, tunnel, aggregate, unknown };

enum class NetworkInterfaceRelationship { standalone, layered, unknown };

struct NetworkInterfaceClassification {
    NetworkInterfaceFunctionalType functionalType = NetworkInterfaceFunctionalType::unknown;
    NetworkInterfaceLayer layer = NetworkInterfaceLayer::unknown;
    NetworkInterfaceRelationship relationship = NetworkInterfaceRelationship::unknown;

    friend bool operator==(const NetworkInterfaceClassification&, const NetworkInterfaceClassification&) = default;
};

// The network monitor keys its previous counters by this identity: an interface that comes
// back with the same index and name but another hardware address is another interface.
struct NetworkInterfaceID {
    std::uint32_t index = 0;
    std::string name;
    std::optional<std::string> hardwareIdentity;  // hardware address, lower case

    friend bool operator==(const NetworkInterfaceID&, const NetworkInterfaceID&) = default;
};

struct NetworkInterfaceSnapshot {
    NetworkInterfaceID id;
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;
    bool isActive = false;  // up and running
    NetworkInterfaceFunctionalType functionalType = NetworkInterfaceFunctionalType::unknown;
    NetworkInterfaceLayer layer = NetworkInterfaceLayer::unknown;
    NetworkInterfaceRelationship relationship = NetworkInterfaceRelationship::unknown;

    friend bool operator==(const NetworkInterfaceSnapshot&, const NetworkInterfaceSnapshot&) = default;
};

enum class RouteSnapshotErrorKind { systemCall, malformedMessage };

std::string_view describe(RouteSnapshotErrorKind kind);

using LinuxRouteSnapshotError = ReaderError<RouteSnapshotErrorKind>;

// One reading of every interface's counters per call, in the kernel's interface order;
// throws LinuxRouteSnapshotError.
class NetworkInterfaceSnapshotReading {
public:
    virtual ~NetworkInterfaceSnapshotReading() = default;
    virtual std::vector<NetworkInterfaceSnapshot> read() const = 0;
};

}  // namespace pelorix

template <>
struct std::hash<pelorix::NetworkInterfaceID> {
    std::size_t operator()(const pelorix::NetworkInterfaceID& id) const noexcept {
        std::size_t seed = std::hash<std::uint32_t>{}(id.index);
        auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
        mix(std::hash<std::string>{}(id.name));
        mix(id.hardwareIdentity ? std::hash<std::string>{}(*id.hardwareIdentity) : 0x51ed27);
        return seed;
    }
};

#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Pelorix/readers/NetworkInterfaceSnapshot.h"
#include "Pelorix/readers/TopProcess.h"

namespace pelorix {

// One interface whose counters make up the network rates.
struct MeasuredInterface {
    NetworkInterfaceID id;
    NetworkInterfaceFunctionalType functionalType = NetworkInterfaceFunctionalType::unknown;

    friend bool operator==(const MeasuredInterface&, const MeasuredInterface&) = default;
};

// Ascending by index, then name, then hardware identity (an absent one as empty text).
bool measuredInterfaceOrder(const MeasuredInterface& a, const MeasuredInterface& b);

struct NetworkThroughputSample {
    double uploadBytesPerSecond = 0;
    double downloadBytesPerSecond = 0;
    std::vector<MeasuredInterface> measuredInterfaces;
    TopProcessesState topProcesses = TopProcessesState::unavailable();

    // Both rates finite and not negative.
    bool hasValidRates() const;
    // Both rates exactly 0 and nothing measured: the machine has no active physical connection.
    bool isDisconnected() const;

    friend bool operator==(const NetworkThroughputSample&, const NetworkThroughputSample&) = default;
};

// What the network sampler publishes each second.
class NetworkThroughputState {
public:
    using Measurement = NetworkThroughputSample;
    enum class Kind { known, collecting, unavailable };

    static NetworkThroughputState known(NetworkThroughputSample sample) { return NetworkThroughputState(std::move(sample)); }
    static NetworkThroughputState collecting() { return NetworkThroughputState(Kind::collecting); }
    static NetworkThroughputState unavailable() { return NetworkThroughputState(Kind::unavailable); }

    Kind kind() const { return kind_; }
    // The sample of a known state, whatever its rates.
    const NetworkThroughputSample* sample() const { return sample_ ? &*sample_ : nullptr; }
    // The sample of a known state whose rates are valid.
    std::optional<NetworkThroughputSample> measurement() const;
    bool isHardwareMissing() const { return false; }
    // A known state with an invalid rate becomes unavailable; everything else stays.
    NetworkThroughputState validated() const;
    // The same state with its sample's top processes collecting.
    NetworkThroughputState withTopProcessesCollecting() const;

    friend bool operator==(const NetworkThroughputState&, const NetworkThroughputState&) = default;

private:
    explicit NetworkThroughputState(Kind kind) : kind_(kind) {}
    explicit NetworkThroughputState(NetworkThroughputSample sample) : kind_(Kind::known), sample_(std::move(sample)) {}

    Kind kind_;
    std::optional<NetworkThroughputSample> sample_;
};

// Turns the counters of successive interface reads into upload and download rates. Only
// physical interfaces that stand on their own count, so traffic through a bridge, tunnel or VPN
// is not counted twice. A value owned by one sampler run.
class NetworkSpeedModel {
public:
    NetworkThroughputState update(const std::vector<NetworkInterfaceSnapshot>& interfaces,
                                  const TopProcessesState& topProcesses, double uptime);
    void reset();

    bool hasBaseline() const { return previousTime_.has_value(); }

private:
    std::unordered_map<NetworkInterfaceID, NetworkInterfaceSnapshot> previousInterfaces_;
    std::optional<double> previousTime_;
};

}  // namespace pelorix

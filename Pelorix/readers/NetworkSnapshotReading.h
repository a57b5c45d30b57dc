#pragma once

#include <vector>

#include "Pelorix/readers/NettopNetworkProcessBandwidthReader.h"
#include "Pelorix/readers/NetworkInterfaceSnapshot.h"

namespace pelorix {

// What the network coordinator holds: an open network popover wants per-process bandwidth.
class NetworkProcessBandwidthDemanding {
public:
    virtual ~NetworkProcessBandwidthDemanding() = default;
    virtual void beginProcessBandwidthDemand() = 0;
    virtual void endProcessBandwidthDemand() = 0;
};

// What the network sampler reads: every interface's counters, and the latest per-process sample.
class NetworkSnapshotReading : public NetworkProcessBandwidthDemanding {
public:
    // Throws what the interface reader throws.
    virtual std::vector<NetworkInterfaceSnapshot> readInterfaces() const = 0;
    // Never waits for the bandwidth tool.
    virtual NetworkProcessBandwidthReadResult readProcessBandwidth() = 0;
};

}  // namespace pelorix

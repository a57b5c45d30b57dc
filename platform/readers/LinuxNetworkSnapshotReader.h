#pragma once

#include <memory>

#include "Pelorix/readers/NetworkSnapshotReading.h"

namespace pelorix::platform {

// The network module's reader: interface counters from the interface reader, per-process
// bandwidth from the bandwidth tool's reader, whose demand it forwards.
class LinuxNetworkSnapshotReader final : public NetworkSnapshotReading {
public:
    LinuxNetworkSnapshotReader(std::shared_ptr<const NetworkInterfaceSnapshotReading> interfaceReader,
                               std::shared_ptr<NettopNetworkProcessBandwidthReader> processBandwidthReader);

    // The system interface reader and one bandwidth reader running the installed tool.
    static std::shared_ptr<LinuxNetworkSnapshotReader> makeDefault();

    std::vector<NetworkInterfaceSnapshot> readInterfaces() const override { return interfaceReader_->read(); }
    NetworkProcessBandwidthReadResult readProcessBandwidth() override { return processBandwidthReader_->read(); }
    void beginProcessBandwidthDemand() override { processBandwidthReader_->acquireConsumer(); }
    void endProcessBandwidthDemand() override { processBandwidthReader_->releaseConsumer(); }

private:
    std::shared_ptr<const NetworkInterfaceSnapshotReading> interfaceReader_;
    std::shared_ptr<NettopNetworkProcessBandwidthReader> processBandwidthReader_;
};

}  // namespace pelorix::platform

#include "platform/readers/LinuxNetworkSnapshotReader.h"

#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "platform/readers/SystemNettopProcessTransport.h"

namespace pelorix::platform {

LinuxNetworkSnapshotReader::LinuxNetworkSnapshotReader(
    std::shared_ptr<const NetworkInterfaceSnapshotReading> interfaceReader,
    std::shared_ptr<NettopNetworkProcessBandwidthReader> processBandwidthReader)
    : interfaceReader_(std::move(interfaceReader)), processBandwidthReader_(std::move(processBandwidthReader)) {}

std::shared_ptr<LinuxNetworkSnapshotReader> LinuxNetworkSnapshotReader::makeDefault() {
    auto bandwidth = NettopNetworkProcessBandwidthReader::make(
        SystemClock::shared(),
        []() -> std::unique_ptr<NettopProcessTransporting> { return SystemNettopProcessTransport::makeDefault(); });
    return std::make_shared<LinuxNetworkSnapshotReader>(std::make_shared<LinuxNetworkInterfaceSnapshotReader>(),
                                                        std::move(bandwidth));
}

}  // namespace pelorix::platform

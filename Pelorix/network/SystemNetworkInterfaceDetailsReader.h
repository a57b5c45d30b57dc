#pragma once

#include <memory>

#include "Pelorix/network/NetworkInterfaceDetails.h"
#include "platform/readers/LinuxLocalAddressReader.h"

namespace pelorix {

// The local addresses of the measured interfaces from one read of the system's address list:
// IPv4 first, then IPv6, each in the system's order, nothing filtered or sorted.
class SystemNetworkInterfaceDetailsReader final : public NetworkInterfaceDetailsReading {
public:
    explicit SystemNetworkInterfaceDetailsReader(
        std::shared_ptr<const platform::LocalAddressReading> addresses = std::make_shared<platform::LinuxLocalAddressReader>())
        : addresses_(std::move(addresses)) {}

    std::vector<MeasuredInterfaceDetails> readDetails(const std::vector<MeasuredInterface>& interfaces) const override;

private:
    std::shared_ptr<const platform::LocalAddressReading> addresses_;
};

}  // namespace pelorix

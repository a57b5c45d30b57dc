#pragma once

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct ifaddrs;

namespace pelorix::platform {

// The local addresses the kernel has assigned to one interface, each family in the kernel's order.
struct LocalInterfaceAddresses {
    std::vector<std::string> ipv4;
    std::vector<std::string> ipv6;  // link-local ones included, written without a zone
    friend bool operator==(const LocalInterfaceAddresses&, const LocalInterfaceAddresses&) = default;
};

using LocalAddressesByInterface = std::unordered_map<std::string, LocalInterfaceAddresses>;

// The kernel's address list could not be read; `code` is the system call's errno.
struct LocalAddressReadError : std::runtime_error {
    explicit LocalAddressReadError(int code);
    int code;
};

// Every interface's addresses by interface name; stateless and callable from any thread.
class LocalAddressReading {
public:
    virtual ~LocalAddressReading() = default;
    // Throws LocalAddressReadError when the kernel's list cannot be read, so that a failed read is
    // never taken for a machine without addresses.
    virtual LocalAddressesByInterface read() const = 0;
};

// One getifaddrs(3) per read.
class LinuxLocalAddressReader final : public LocalAddressReading {
public:
    LocalAddressesByInterface read() const override;
};

// The addresses of a getifaddrs list; entries without an address or of other families are skipped.
LocalAddressesByInterface collectLocalAddresses(const ifaddrs* list);

}  // namespace pelorix::platform

#pragma once

namespace pelorix::platform {

// Says whether the kernel's interfaces or their addresses may have changed since it was last asked.
class LocalAddressChangeWatching {
public:
    virtual ~LocalAddressChangeWatching() = default;
    // True when an interface or an address was added, removed, renamed or changed since the last
    // call, and whenever that cannot be known. Never blocks.
    virtual bool takeChanges() = 0;
};

// A NETLINK_ROUTE socket kept open and subscribed to the kernel's link and IPv4/IPv6 address
// notifications (or to the link notifications alone), drained without blocking on every question. Notifications the
// kernel had to drop (a full receive buffer) count as a change. A socket that cannot be made, or that fails later,
// answers "changed" every time, so its callers fall back to reading every time. One thread at a time.
class LinuxLocalAddressChangeWatch final : public LocalAddressChangeWatching {
public:
    enum class Watched { linksAndAddresses, links };
    explicit LinuxLocalAddressChangeWatch(Watched watched = Watched::linksAndAddresses);
    ~LinuxLocalAddressChangeWatch() override;
    LinuxLocalAddressChangeWatch(const LinuxLocalAddressChangeWatch&) = delete;
    LinuxLocalAddressChangeWatch& operator=(const LinuxLocalAddressChangeWatch&) = delete;

    bool isWatching() const { return fd_ >= 0; }
    bool takeChanges() override;

private:
    void close();

    int fd_ = -1;
};

}  // namespace pelorix::platform

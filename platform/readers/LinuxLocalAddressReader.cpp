#include "platform/readers/LinuxLocalAddressReader.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>
#include <memory>

namespace pelorix::platform {

LocalAddressReadError::LocalAddressReadError(int code)
    : std::runtime_error("getifaddrs failed with errno " + std::to_string(code)), code(code) {}

LocalAddressesByInterface collectLocalAddresses(const ifaddrs* list) {
    LocalAddressesByInterface result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) result[entry->ifa_name].ipv4.emplace_back(text);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text)) result[entry->ifa_name].ipv6.emplace_back(text);
        }
    }
    return result;
}

LocalAddressesByInterface LinuxLocalAddressReader::read() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) throw LocalAddressReadError(errno);
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, &freeifaddrs);
    return collectLocalAddresses(list);
}

}  // namespace pelorix::platform

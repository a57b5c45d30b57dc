/*
 * Feeds collectLocalAddresses a hand-linked ifaddrs list to pin down how it groups addresses by
 * interface name and by family, then reads the real machine once through LinuxLocalAddressReader.
 * AddressList owns the storage its list points into, so it has to stay alive while the list is
 * walked.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <deque>

#include "platform/readers/LinuxLocalAddressReader.h"

namespace pelorix::platform {
namespace {

// A getifaddrs list built by hand: entries in order, some without an address.
class AddressList {
public:
    void add(const char* name, const char* address) {
        auto& entry = entries_.emplace_back();
        entry.ifa_name = const_cast<char*>(name);
        if (address == nullptr) {
            entry.ifa_addr = nullptr;
        } else if (std::string(address).find(':') != std::string::npos) {
            auto& storage = v6_.emplace_back();
            storage.sin6_family = AF_INET6;
            inet_pton(AF_INET6, address, &storage.sin6_addr);
            entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
        } else {
            auto& storage = v4_.emplace_back();
            storage.sin_family = AF_INET;
            inet_pton(AF_INET, address, &storage.sin_addr);
            entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
        }
    }
    const ifaddrs* head() {
        // The links are set here and not in add, so call this after the last add. The final entry
        // keeps the null ifa_next it was value-initialised with, which ends the list.
        for (std::size_t i = 0; i + 1 < entries_.size(); ++i) entries_[i].ifa_next = &entries_[i + 1];
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
    // Deques, because growing one at its end leaves the earlier elements in place: ifa_addr points
    // into v4_ and v6_, and a vector could move them.
    std::deque<ifaddrs> entries_;
    std::deque<sockaddr_in> v4_;
    std::deque<sockaddr_in6> v6_;
};

TEST(LinuxLocalAddressReader, CollectsEachFamilyInTheKernelsOrder) {
    AddressList list;
    list.add("eth0", nullptr);  // the link-layer entry of an interface carries no IP address
    list.add("eth0", "fe80::1");
    list.add("eth0", "192.168.1.20");
    list.add("wlan0", "10.0.0.5");
    list.add("eth0", "2001:db8::7");
    list.add("eth0", "192.168.1.21");
    const auto addresses = collectLocalAddresses(list.head());
    // Five entries for eth0, interrupted by wlan0, still make one key.
    ASSERT_EQ(addresses.count("eth0"), 1u);
    EXPECT_EQ(addresses.at("eth0"),
              (LocalInterfaceAddresses{{"192.168.1.20", "192.168.1.21"}, {"fe80::1", "2001:db8::7"}}));
    EXPECT_EQ(addresses.at("wlan0").ipv4, std::vector<std::string>{"10.0.0.5"});
    EXPECT_TRUE(collectLocalAddresses(nullptr).empty());
}

TEST(LinuxLocalAddressReader, ReadsTheLoopbackOfThisMachine) {
    const auto addresses = LinuxLocalAddressReader().read();
    ASSERT_EQ(addresses.count("lo"), 1u);
    EXPECT_EQ(addresses.at("lo").ipv4.front(), "127.0.0.1");
}

}  // namespace
}  // namespace pelorix::platform

// An interface folder of /sys/class/net (type, uevent, address and the marker entries), as the
// interface classification reads it.
#include "platform/readers/SysfsInterfaceFacts.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Entries whose mere presence changes the classification; the first input byte picks them.
constexpr const char* markers[] = {"wireless", "phy80211", "bonding", "tun_flags", "device", "lower_eth1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    if (size == 0) return 0;
    const std::uint8_t chosen = data[0];
    const auto parts = fuzz::partsOf(fuzz::textOf(data + 1, size - 1), 3);
    const auto root = fuzz::ScratchFolder::freshSubfolder("root");
    const auto folder = root / "sys/class/net/eth0";
    fuzz::writeFile(folder / "type", parts[0]);
    fuzz::writeFile(folder / "uevent", parts[1]);
    fuzz::writeFile(folder / "address", parts[2]);
    for (std::size_t bit = 0; bit < std::size(markers); ++bit) {
        if (chosen & (1u << bit)) std::filesystem::create_directories(folder / markers[bit]);
    }
    if (chosen & 0x40) std::filesystem::create_directories(root / "proc/sys/net/ipv4/conf/eth0");
    const auto all = platform::readSysfsInterfaceFacts((root / "sys").string(), (root / "proc").string());
    fuzz::require(all.size() <= 1, "one interface folder gives at most one interface");
    return 0;
}

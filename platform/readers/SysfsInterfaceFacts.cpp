#include "platform/readers/SysfsInterfaceFacts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "Pelorix/readers/UTF8Text.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

// Hardware types from <linux/if_arp.h>, spelled out so the rules read as a table.
constexpr std::uint64_t arphrdEther = 1;
constexpr std::uint64_t arphrdPPP = 512;
constexpr std::uint64_t arphrdTunnel = 768;
constexpr std::uint64_t arphrdTunnel6 = 769;
constexpr std::uint64_t arphrdSit = 776;
constexpr std::uint64_t arphrdIPGRE = 778;
constexpr std::uint64_t arphrdIP6GRE = 823;

std::string deviceType(const std::string& folder) {
    auto uevent = readKernelFile(folder + "/uevent");
    for (auto line : splitLines(uevent.text)) {
        if (line.substr(0, 8) == "DEVTYPE=") return std::string(trimmed(line.substr(8)));
    }
    return {};
}

bool hasLowerInterface(const std::string& folder) {
    auto names = listDirectory(folder).names;
    return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.compare(0, 6, "lower_") == 0; });
}

bool isTunnel(std::uint64_t type, const std::string& devtype, const std::string& folder) {
    switch (type) {
        case arphrdPPP:
        case arphrdTunnel:
        case arphrdTunnel6:
        case arphrdSit:
        case arphrdIPGRE:
        case arphrdIP6GRE: return true;
        default: break;
    }
    return devtype == "wireguard" || devtype == "l2tp" || pathExists(folder + "/tun_flags");
}

std::optional<SystemInterfaceType> interfaceType(const std::string& folder) {
    auto type = readUnsignedFile(folder + "/type");
    if (!type) return std::nullopt;
    const auto devtype = deviceType(folder);
    if (devtype == "wlan" || pathExists(folder + "/wireless") || pathExists(folder + "/phy80211")) {
        return SystemInterfaceType::ieee80211;
    }
    if (devtype == "wwan") return SystemInterfaceType::wwan;
    if (devtype == "bond" || pathExists(folder + "/bonding")) return SystemInterfaceType::bond;
    if (devtype == "vlan") return SystemInterfaceType::vlan;
    if (isTunnel(*type, devtype, folder)) return SystemInterfaceType::tunnel;
    if (*type == arphrdEther && devtype.empty()) {
        // An Ethernet-type device with hardware behind it, or one layered over such a device;
        // anything else of this type is purely virtual and not a network service.
        if (pathExists(folder + "/device") || hasLowerInterface(folder)) return SystemInterfaceType::ethernet;
    }
    return std::nullopt;
}

std::optional<std::string> hardwareAddress(const std::string& folder) {
    auto address = readTrimmedFile(folder + "/address");
    if (!address || address->empty()) return std::nullopt;
    std::transform(address->begin(), address->end(), address->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return repairedUTF8(*address);
}

}  // namespace

std::optional<SystemInterfaceFacts> readSysfsInterfaceFacts(const std::string& sysRoot, const std::string& procRoot,
                                                            const std::string& name) {
    const std::string folder = sysRoot + "/class/net/" + name;
    auto type = interfaceType(folder);
    if (!type) return std::nullopt;
    SystemInterfaceFacts facts;
    facts.type = *type;
    facts.isLayeredOverAnother = hasLowerInterface(folder);
    facts.hardwareAddress = hardwareAddress(folder);
    facts.supportsIP =
        pathExists(procRoot + "/sys/net/ipv4/conf/" + name) || pathExists(procRoot + "/sys/net/ipv6/conf/" + name);
    return facts;
}

std::unordered_map<std::string, SystemInterfaceFacts> readSysfsInterfaceFacts(const std::string& sysRoot,
                                                                              const std::string& procRoot) {
    std::unordered_map<std::string, SystemInterfaceFacts> facts;
    for (const auto& name : listDirectory(sysRoot + "/class/net").names) {
        if (auto one = readSysfsInterfaceFacts(sysRoot, procRoot, name)) facts.emplace(name, std::move(*one));
    }
    return facts;
}

}  // namespace pelorix::platform

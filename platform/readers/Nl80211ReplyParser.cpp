/*
 * Reads single nl80211 messages into plain structs without touching a socket. Each parser first
 * cuts the message to its netlink length with framed, and the two reply parsers then walk the
 * attributes after both headers. Values are collected during the walk but used only once the walk
 * has ended well, because damage may show up after good attributes were already stored.
 */
#include "platform/readers/Nl80211ReplyParser.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <string_view>

#include "platform/readers/NetlinkAttributes.h"

namespace pelorix::platform {

namespace {

using Bytes = std::span<const std::uint8_t>;

// 16 bytes of netlink header plus 4 of generic-netlink header: attributes begin at byte 20.
constexpr std::size_t attributesStart = NLMSG_HDRLEN + GENL_HDRLEN;

// The message cut to its netlink length; none when that length is wrong.
std::optional<Bytes> framed(Bytes message) {
    if (message.size() < sizeof(nlmsghdr)) return std::nullopt;
    const auto length = loadUnaligned<nlmsghdr>(message, 0).nlmsg_len;
    // Given 48 bytes, a length of 36 keeps the first 36, while 18 or 60 yields none.
    if (length < attributesStart || length > message.size()) return std::nullopt;
    return message.first(length);
}

std::optional<std::uint32_t> u32(Bytes payload) {
    if (payload.size() < sizeof(std::uint32_t)) return std::nullopt;
    return loadUnaligned<std::uint32_t>(payload, 0);
}

std::string text(Bytes payload) {
    std::string_view raw(reinterpret_cast<const char*>(payload.data()), payload.size());
    return std::string(raw.substr(0, raw.find('\0')));
}

}  // namespace

std::optional<Nl80211InterfaceReply> parseNl80211Interface(Bytes message) {
    const auto whole = framed(message);
    if (!whole) return std::nullopt;
    std::optional<std::uint32_t> index;
    std::optional<std::uint32_t> type;
    std::optional<std::string> name;
    Nl80211InterfaceReply reply;
    const bool sound = forEachNetlinkAttribute(whole->subspan(attributesStart), [&](std::uint16_t kind, Bytes payload) {
        switch (kind) {
            case NL80211_ATTR_IFINDEX: index = u32(payload); break;
            case NL80211_ATTR_IFTYPE: type = u32(payload); break;
            case NL80211_ATTR_IFNAME: name = text(payload); break;
            case NL80211_ATTR_SSID:
                // Not cut at a NUL as the interface name is, since an SSID may contain zero bytes.
                reply.networkName = std::string(reinterpret_cast<const char*>(payload.data()), payload.size());
                break;
            case NL80211_ATTR_WIPHY_FREQ: reply.frequencyMHz = u32(payload); break;
            default: break;
        }
    });
    if (!sound || !index || !type || !name) return std::nullopt;
    reply.index = *index;
    reply.type = *type;
    reply.name = std::move(*name);
    return reply;
}

std::optional<Nl80211StationReply> parseNl80211Station(Bytes message) {
    const auto whole = framed(message);
    if (!whole) return std::nullopt;
    std::optional<Bytes> information;
    const bool sound = forEachNetlinkAttribute(whole->subspan(attributesStart), [&](std::uint16_t kind, Bytes payload) {
        if (kind == NL80211_ATTR_STA_INFO) information = payload;
    });
    if (!sound) return std::nullopt;
    Nl80211StationReply reply;
    // A station without information is still a station: callers get a reply with no signal, not a
    // parse failure.
    if (!information) return reply;
    std::optional<std::int8_t> signal;
    const bool nestSound = forEachNetlinkAttribute(*information, [&](std::uint16_t kind, Bytes payload) {
        // The byte is a signed dBm value: 0xC4 is 196 unsigned and becomes -60.
        if (kind == NL80211_STA_INFO_SIGNAL && !payload.empty()) signal = static_cast<std::int8_t>(payload[0]);
    });
    // Damage inside the nest costs the signal, even one read before the damage, but not the
    // station.
    if (nestSound) reply.signalDBM = signal;
    return reply;
}

std::optional<std::uint8_t> nl80211Command(Bytes message) {
    const auto whole = framed(message);
    if (!whole) return std::nullopt;
    // framed has ensured at least 20 bytes, so this header is in bounds. The attributes are not
    // walked, so damage there does not hide the command.
    return loadUnaligned<genlmsghdr>(*whole, NLMSG_HDRLEN).cmd;
}

}  // namespace pelorix::platform

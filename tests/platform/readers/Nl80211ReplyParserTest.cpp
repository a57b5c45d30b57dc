/*
 * Feeds the nl80211 reply parsers messages built byte by byte, so that neither wireless hardware
 * nor a socket is needed. Helpers write the attributes, put the netlink and generic netlink
 * headers before them and fill in the length; the tests then leave attributes out, shorten values
 * or overwrite lengths. An interface reply without one of its keys or with damaged framing gives
 * no result, while a station reply whose nest is missing or damaged is still a reply, without a
 * signal.
 */
#include "platform/readers/Nl80211ReplyParser.h"

#include <gtest/gtest.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/NetlinkMessageBytes.h"

namespace pelorix::platform {
namespace {

using Bytes = testing::NetlinkBytes;
using testing::appendAttribute;
using testing::appendValue;

// The value is copied in the machine's own byte order, which is what netlink uses for its headers
// and plain integers.
void putU32(Bytes& bytes, std::uint16_t type, std::uint32_t value) { appendAttribute(bytes, type, &value, sizeof value); }

void putText(Bytes& bytes, std::uint16_t type, const std::string& text) {
    // The extra byte takes in the NUL that c_str() puts after the text.
    appendAttribute(bytes, type, text.c_str(), text.size() + 1);
}

// A message of `command` around `attributes`, its netlink length written in.
Bytes message(std::uint8_t command, const Bytes& attributes) {
    Bytes bytes;
    // The length is 0 until the attributes are in and closeMessage can write it. The two headers
    // take 16 and 4 bytes, so the first attribute starts at byte 20.
    appendValue(bytes, nlmsghdr{0, 28, NLM_F_MULTI, 1, 0});
    appendValue(bytes, genlmsghdr{command, 0, 0});
    bytes.insert(bytes.end(), attributes.begin(), attributes.end());
    testing::closeMessage(bytes, 0);
    return bytes;
}

// Chooses what an interface reply contains. The defaults give a complete station interface, so a
// test names just the part it drops or changes.
struct Interface {
    bool index = true, type = true, name = true, ssid = true, frequency = true;
    std::uint32_t kind = NL80211_IFTYPE_STATION;
};

Bytes interfaceAttributes(const Interface& parts) {
    Bytes attributes;
    if (parts.index) putU32(attributes, NL80211_ATTR_IFINDEX, 3);
    if (parts.name) putText(attributes, NL80211_ATTR_IFNAME, "wlan0");
    if (parts.type) putU32(attributes, NL80211_ATTR_IFTYPE, parts.kind);
    if (parts.frequency) putU32(attributes, NL80211_ATTR_WIPHY_FREQ, 5180);
    // An SSID is plain bytes without a terminator and may hold a NUL, so its length of 8 is given
    // outright. Read as a C string it would end after "home".
    if (parts.ssid) appendAttribute(attributes, NL80211_ATTR_SSID, "home\0net", 8);
    return attributes;
}

// Builds a station reply around the attributes that `fill` writes into the nest. The index
// attribute comes first and takes 8 bytes, which fixes where the nest starts.
Bytes station(std::function<void(Bytes& nest)> fill) {
    Bytes nest;
    fill(nest);
    Bytes attributes;
    putU32(attributes, NL80211_ATTR_IFINDEX, 3);
    // The nested flag is a high bit of the type field, so the type has to be compared without it.
    appendAttribute(attributes, NL80211_ATTR_STA_INFO | NLA_F_NESTED, nest.data(), nest.size());
    return message(NL80211_CMD_NEW_STATION, attributes);
}

TEST(Nl80211ReplyParserTest, ReadsAnInterfaceAndItsOptionalFacts) {
    const auto full = parseNl80211Interface(message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({})));
    EXPECT_EQ(full, (Nl80211InterfaceReply{3, NL80211_IFTYPE_STATION, "wlan0", std::string("home\0net", 8), 5180}));

    // Without an SSID and a frequency the reply still counts, and the two fields are absent rather
    // than empty text or 0.
    const auto bare =
        parseNl80211Interface(message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({.ssid = false, .frequency = false})));
    EXPECT_EQ(bare, (Nl80211InterfaceReply{3, NL80211_IFTYPE_STATION, "wlan0", std::nullopt, std::nullopt}));

    const auto accessPoint =
        parseNl80211Interface(message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({.kind = NL80211_IFTYPE_AP})));
    ASSERT_TRUE(accessPoint);
    EXPECT_EQ(accessPoint->type, NL80211_IFTYPE_AP) << "the caller picks the station";

    Bytes unterminated = interfaceAttributes({.name = false});
    appendAttribute(unterminated, NL80211_ATTR_IFNAME, "wlp2s0", 6);
    const auto named = parseNl80211Interface(message(NL80211_CMD_NEW_INTERFACE, unterminated));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "wlp2s0") << "a name without its NUL ends with its attribute";

    // A datagram's later bytes are not part of the message.
    auto trailed = message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({}));
    // Read as one more attribute, these bytes would claim a length of 65535 and the message would
    // be refused. The length in the header has to end the parse before them.
    trailed.insert(trailed.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(parseNl80211Interface(trailed), full);
}

TEST(Nl80211ReplyParserTest, RefusesInterfacesWithoutTheirKeysOrWithDamagedLengths) {
    // All cases but the last damage one thing in an otherwise complete message, so the refusal has
    // no other cause. Their order counts, since the checks after the loop pick cases by index.
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"no index", message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({.index = false}))},
        {"no type", message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({.type = false}))},
        {"no name", message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({.name = false}))},
        {"type too short for its value",
         [] {
             Bytes attributes = interfaceAttributes({.type = false});
             appendAttribute(attributes, NL80211_ATTR_IFTYPE, "\x02", 1);
             return message(NL80211_CMD_NEW_INTERFACE, attributes);
         }()},
        {"index too short for its value",
         [] {
             Bytes attributes = interfaceAttributes({.index = false});
             appendAttribute(attributes, NL80211_ATTR_IFINDEX, "\x03\x00", 2);
             return message(NL80211_CMD_NEW_INTERFACE, attributes);
         }()},
        {"attribute length below its header",
         [] {
             Bytes attributes = interfaceAttributes({});
             // An attribute's length includes its own header of 4 bytes, so 2 is impossible. A
             // good name stands earlier in the message, so no key is missing.
             appendValue(attributes, nlattr{2, NL80211_ATTR_IFNAME});
             return message(NL80211_CMD_NEW_INTERFACE, attributes);
         }()},
        {"attribute running past the message",
         [] {
             Bytes attributes = interfaceAttributes({});
             // Claims 200 bytes where just the 4 of this header are left.
             appendValue(attributes, nlattr{200, NL80211_ATTR_SSID});
             return message(NL80211_CMD_NEW_INTERFACE, attributes);
         }()},
        {"message length below its headers",
         [] {
             auto bytes = message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({}));
             // 16 + 2 is 18, short of the 20 bytes that the two headers take.
             const std::uint32_t length = NLMSG_HDRLEN + 2;
             std::memcpy(bytes.data(), &length, sizeof length);
             return bytes;
         }()},
        {"message length past its bytes",
         [] {
             auto bytes = message(NL80211_CMD_NEW_INTERFACE, interfaceAttributes({}));
             // The header still states the old length, 4 bytes more than are left.
             bytes.resize(bytes.size() - 4);
             return bytes;
         }()},
        {"shorter than a netlink header", Bytes{40, 0, 0}},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(parseNl80211Interface(bytes)) << what;

    // Damaged framing hides the command too.
    EXPECT_FALSE(nl80211Command(cases[7].second));
    EXPECT_FALSE(nl80211Command(cases[9].second));
    // Case 0 lacks an attribute but its framing is sound, so the command is known although the
    // interface itself is refused.
    EXPECT_EQ(nl80211Command(cases[0].second), NL80211_CMD_NEW_INTERFACE);
}

TEST(Nl80211ReplyParserTest, ReadsTheStationsSignalWhenItsNestIsSound) {
    // The signal is one signed byte; read as unsigned, -61 would come out as 195.
    const std::int8_t signal = -61;
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<Nl80211StationReply> expected;
    };
    // Trouble inside the nest costs the signal and leaves an empty reply. Trouble among the
    // message's own attributes gives no reply at all.
    const std::vector<Case> cases{
        {"signal", station([&](Bytes& nest) { appendAttribute(nest, NL80211_STA_INFO_SIGNAL, &signal, 1); }),
         Nl80211StationReply{-61}},
        {"no station information", message(NL80211_CMD_NEW_STATION, {}), Nl80211StationReply{}},
        {"empty signal", station([](Bytes& nest) { appendAttribute(nest, NL80211_STA_INFO_SIGNAL, nullptr, 0); }),
         Nl80211StationReply{}},
        {"damaged nest",
         station([&](Bytes& nest) {
             appendAttribute(nest, NL80211_STA_INFO_SIGNAL, &signal, 1);
             // The length 90 runs past the end of the nest. The sound signal before it is dropped
             // as well, since the nest counts as a whole.
             appendValue(nest, nlattr{90, NL80211_STA_INFO_RX_BYTES});
         }),
         Nl80211StationReply{}},
        {"damaged message",
         [&] {
             auto bytes = station([&](Bytes& nest) { appendAttribute(nest, NL80211_STA_INFO_SIGNAL, &signal, 1); });
             const std::uint16_t length = 1000;  // the station information's own length
             // The nest's header starts at 16 + 4 + 8 = 28, after both headers and the index
             // attribute, and its length is the first field there. 1000 runs past the end of the
             // message.
             std::memcpy(bytes.data() + NLMSG_HDRLEN + GENL_HDRLEN + 8, &length, sizeof length);
             return bytes;
         }(),
         std::nullopt},
    };
    for (const auto& [what, bytes, expected] : cases) EXPECT_EQ(parseNl80211Station(bytes), expected) << what;
}

}  // namespace
}  // namespace pelorix::platform

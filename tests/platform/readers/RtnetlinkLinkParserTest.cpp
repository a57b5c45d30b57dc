/*
 * Builds rtnetlink buffers byte by byte and checks what the two dump parsers, one for link
 * messages and one for statistics messages, make of them. The put helpers append to a shared byte
 * vector: a message notes its start, appends header, body and attributes, then close fills in its
 * length, so it must still be the last thing in the buffer at that moment. Tests then break chosen
 * bytes of well-formed messages, or read captured dumps from disk. Two outcomes are kept apart
 * throughout: messages that are merely unusable are skipped, while broken framing and kernel
 * errors throw LinuxRouteSnapshotError.
 */
#include "platform/readers/RtnetlinkLinkParser.h"

#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace pelorix::platform {
namespace {

const std::string fixtures = PELORIX_FIXTURES;
using Bytes = std::vector<std::uint8_t>;

// Appends the object's raw bytes in host byte order, which is what netlink uses. Copying with
// memcpy means the end of the buffer need not be aligned for T.
template <typename T>
void put(Bytes& bytes, const T& value) {
    auto at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Rounds the size up to a multiple of four with zero bytes: 9 becomes 12, while 8 stays 8. Netlink
// places attributes and messages on such boundaries.
void padTo4(Bytes& bytes) {
    bytes.resize((bytes.size() + 3) & ~std::size_t{3});
}

// The recorded length covers the header and the data but not the padding. For "eth0" with its
// terminator that is 4 + 5 = 9, while the attribute takes up 12 bytes in the buffer.
void putAttribute(Bytes& bytes, std::uint16_t type, const void* data, std::size_t size) {
    put(bytes, rtattr{static_cast<unsigned short>(sizeof(rtattr) + size), type});
    auto at = bytes.size();
    bytes.resize(at + size);
    // An empty attribute may come with a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (size > 0) std::memcpy(bytes.data() + at, data, size);
    padTo4(bytes);
}

// Finishes a message started at `start` by writing its length into its header.
void close(Bytes& bytes, std::size_t start) {
    auto length = static_cast<std::uint32_t>(bytes.size() - start);
    std::memcpy(bytes.data() + start, &length, sizeof(length));
}

// The defaults describe a usable link that answers request 1, so a test names just the fields it
// wants to differ. Designated initializers must follow the order of declaration.
struct Link {
    int index = 2;
    unsigned flags = IFF_UP | IFF_RUNNING;
    std::string name = "eth0";
    std::uint64_t received = 1000, sent = 2000;
    bool stats64 = true, stats32 = false;
    std::uint32_t sequence = 1;
};

// An empty name or a cleared stats flag leaves that attribute out altogether rather than writing
// an empty one. With both flags set, the 32-bit attribute comes before the 64-bit one.
void putLink(Bytes& bytes, const Link& link) {
    auto start = bytes.size();
    put(bytes, nlmsghdr{0, RTM_NEWLINK, NLM_F_MULTI, link.sequence, 0});
    put(bytes, ifinfomsg{AF_UNSPEC, 0, 1, link.index, link.flags, 0});
    if (!link.name.empty()) putAttribute(bytes, IFLA_IFNAME, link.name.c_str(), link.name.size() + 1);
    if (link.stats32) {
        rtnl_link_stats stats{};
        // The 32-bit attribute keeps just the low half of a larger count, so links that use it
        // here need small figures.
        stats.rx_bytes = static_cast<std::uint32_t>(link.received);
        stats.tx_bytes = static_cast<std::uint32_t>(link.sent);
        putAttribute(bytes, IFLA_STATS, &stats, sizeof(stats));
    }
    if (link.stats64) {
        rtnl_link_stats64 stats{};
        stats.rx_bytes = link.received;
        stats.tx_bytes = link.sent;
        putAttribute(bytes, IFLA_STATS64, &stats, sizeof(stats));
    }
    close(bytes, start);
}

// The end message carries a four-byte zero status after its header, making it 20 bytes long. Its
// sequence has a default of 1, the number the tests pass to the parsers.
void putDone(Bytes& bytes, std::uint32_t sequence = 1) {
    auto start = bytes.size();
    put(bytes, nlmsghdr{0, NLMSG_DONE, NLM_F_MULTI, sequence, 0});
    put(bytes, std::int32_t{0});
    close(bytes, start);
}

// A file that cannot be opened yields an empty buffer rather than an error.
Bytes readFixture(const std::string& name) {
    std::ifstream file(fixtures + "/netlink/amd64-8core-vm/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Passes only when the parser throws with the malformedMessage kind. A normal return is recorded
// without leaving the calling test, so its remaining cases still run; an exception of another type
// is not caught here.
void expectMalformed(const Bytes& bytes) {
    try {
        parseRtnetlinkLinkDump(bytes, 1);
        ADD_FAILURE() << "expected malformedMessage";
    } catch (const LinuxRouteSnapshotError& error) {
        EXPECT_EQ(error.kind(), RouteSnapshotErrorKind::malformedMessage);
    }
}

TEST(RtnetlinkLinkParserTest, ParsesADumpCapturedFromThisMachine) {
    std::vector<RtnetlinkLink> links;
    bool done = false;
    // One dump spread over three buffers, parsed separately and joined in order. Each part
    // overwrites done, so the check after the loop speaks for the last buffer.
    for (const char* name : {"getlink-0.bin", "getlink-1.bin", "getlink-2.bin"}) {
        auto bytes = readFixture(name);
        // An empty buffer parses without error, so a missing fixture has to be caught here, by
        // name.
        ASSERT_FALSE(bytes.empty()) << name;
        auto part = parseRtnetlinkLinkDump(bytes, 1);
        links.insert(links.end(), part.links.begin(), part.links.end());
        done = part.done;
    }
    EXPECT_TRUE(done);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].name, "lo");
    EXPECT_EQ(links[0].index, 1u);
    EXPECT_EQ(links[0].receivedBytes, links[0].sentBytes) << "loopback receives what it sends";
    EXPECT_EQ(links[3].name, "eth0");
    EXPECT_EQ(links[3].index, 4u);
    EXPECT_GT(links[3].receivedBytes, 0u);
    EXPECT_TRUE(links[3].flags & IFF_UP);
}

TEST(RtnetlinkLinkParserTest, ReadsLinksUntilTheDumpEnds) {
    Bytes bytes;
    putLink(bytes, {});
    // The received count does not fit in 32 bits: cut to that width it would read 705,032,704, so
    // the comparison below shows that the full figure survives.
    putLink(bytes, {.index = 3, .flags = IFF_UP, .name = "wlan0", .received = 5'000'000'000ULL, .sent = 7});
    putDone(bytes);
    // Follows the end message in the same buffer and must not appear in the result.
    putLink(bytes, {.index = 9, .name = "after-done"});
    auto part = parseRtnetlinkLinkDump(bytes, 1);
    EXPECT_TRUE(part.done);
    EXPECT_EQ(part.links, (std::vector<RtnetlinkLink>{{2, IFF_UP | IFF_RUNNING, "eth0", 1000, 2000},
                                                      {3, IFF_UP, "wlan0", 5'000'000'000ULL, 7}}));
}

// Every entry but the one with index 5 is unusable in its own way, so the single link left at the
// end shows that skipping one message does not lose the place of the next. There is no end
// message, hence done stays false.
TEST(RtnetlinkLinkParserTest, StepsOverLinksItCannotUse) {
    Bytes bytes;
    putLink(bytes, {.name = ""});                 // no name
    putLink(bytes, {.stats64 = false});           // no counters at all
    putLink(bytes, {.index = 4, .sequence = 7});  // a reply to someone else's request
    putLink(bytes, {.index = 5, .received = 10, .sent = 20, .stats64 = false, .stats32 = true});
    auto start = bytes.size();  // a link message too short for its interface header
    put(bytes, nlmsghdr{0, RTM_NEWLINK, 0, 1, 0});
    put(bytes, std::uint32_t{0});
    close(bytes, start);
    bytes.insert(bytes.end(), {0, 0, 0});  // trailing bytes shorter than a length field
    auto part = parseRtnetlinkLinkDump(bytes, 1);
    EXPECT_FALSE(part.done);
    ASSERT_EQ(part.links.size(), 1u);
    EXPECT_EQ(part.links[0], (RtnetlinkLink{5, IFF_UP | IFF_RUNNING, "eth0", 10, 20})) << "32-bit counters as fallback";
}

// Each case starts from a valid message or header and breaks one length or value, so a failure
// points to one check in the parser.
TEST(RtnetlinkLinkParserTest, RejectsMalformedBuffers) {
    Bytes tooShortLength;
    putLink(tooShortLength, {});
    // Four bytes are enough to hold a length field, so this counts as a broken message, unlike the
    // three stray bytes that the previous test expects to be ignored.
    tooShortLength.insert(tooShortLength.end(), {2, 0, 0, 0});  // a length field of 2
    expectMalformed(tooShortLength);

    Bytes pastTheEnd;
    putLink(pastTheEnd, {});
    // The header still states the full length, which now reaches 8 bytes beyond the buffer.
    pastTheEnd.resize(pastTheEnd.size() - 8);
    expectMalformed(pastTheEnd);

    Bytes badAttribute;
    putLink(badAttribute, {});
    // The first attribute's length is 2: shorter than its own header.
    const std::size_t firstAttribute = NLMSG_ALIGN(sizeof(nlmsghdr)) + NLMSG_ALIGN(sizeof(ifinfomsg));
    // The length is written low byte first, so these two bytes read as 2 on a little-endian
    // machine. The attribute starts at offset 32, after two 16-byte headers.
    badAttribute[firstAttribute] = 2;
    badAttribute[firstAttribute + 1] = 0;
    expectMalformed(badAttribute);

    Bytes attributePastMessage;
    putLink(attributePastMessage, {});
    // Reads as 0x0fff, or 4095 bytes, on a little-endian machine, far more than the message has
    // left.
    attributePastMessage[firstAttribute] = 0xff;
    attributePastMessage[firstAttribute + 1] = 0x0f;
    expectMalformed(attributePastMessage);

    // An error code no errno can be: negating it would overflow.
    Bytes impossibleError;
    const auto start = impossibleError.size();
    put(impossibleError, nlmsghdr{0, NLMSG_ERROR, 0, 1, 0});
    put(impossibleError, std::numeric_limits<std::int32_t>::min());
    close(impossibleError, start);
    expectMalformed(impossibleError);
}

// The kernel reports a failure as a negative errno followed by the header of the refused request,
// zeroed here. The exception is expected to hold the positive value.
TEST(RtnetlinkLinkParserTest, AKernelErrorCarriesItsErrno) {
    Bytes bytes;
    auto start = bytes.size();
    put(bytes, nlmsghdr{0, NLMSG_ERROR, 0, 1, 0});
    put(bytes, std::int32_t{-EPERM});
    put(bytes, nlmsghdr{});
    close(bytes, start);
    try {
        parseRtnetlinkLinkDump(bytes, 1);
        FAIL() << "expected an error";
    } catch (const LinuxRouteSnapshotError& error) {
        EXPECT_EQ(error.kind(), RouteSnapshotErrorKind::systemCall);
        EXPECT_EQ(error.code(), EPERM);
    }
}

TEST(RtnetlinkLinkParserTest, EmptyBufferGivesNothing) {
    auto part = parseRtnetlinkLinkDump({}, 1);
    EXPECT_TRUE(part.links.empty());
    EXPECT_FALSE(part.done);
}

// Defaults again give a usable reply to request 1. figureBytes may be lowered to cut the figures
// short but must not exceed the size of the structure, since that many bytes are copied from it.
struct LinkStatistics {
    std::uint32_t index = 2;
    std::uint64_t received = 1000, sent = 2000;
    bool padded = false;  // the kernel pads before 64-bit figures that would be misaligned
    bool figures = true;
    std::size_t figureBytes = sizeof(rtnl_link_stats64);
    std::uint32_t sequence = 1;
};

void putStatistics(Bytes& bytes, const LinkStatistics& link) {
    auto start = bytes.size();
    put(bytes, nlmsghdr{0, RTM_NEWSTATS, NLM_F_MULTI, link.sequence, 0});
    if_stats_msg header{};
    header.ifindex = link.index;
    header.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    put(bytes, header);
    // The empty attribute takes four bytes and moves the figures from offset 32 of the message to
    // 36, so a parser cannot rely on a fixed position.
    if (link.padded) putAttribute(bytes, IFLA_STATS_UNSPEC, nullptr, 0);
    if (link.figures) {
        rtnl_link_stats64 stats{};
        // A packet count unlike either byte count, so that reading the wrong field shows up in the
        // result.
        stats.rx_packets = 77;
        stats.rx_bytes = link.received;
        stats.tx_bytes = link.sent;
        putAttribute(bytes, IFLA_STATS_LINK_64, &stats, link.figureBytes);
    }
    close(bytes, start);
}

TEST(RtnetlinkStatsParserTest, ParsesADumpCapturedFromThisMachine) {
    auto part = parseRtnetlinkStatsDump(readFixture("getstats-0.bin"), 1);
    EXPECT_TRUE(part.done);
    ASSERT_EQ(part.links.size(), 4u);
    EXPECT_EQ(part.links[0].index, 1u);
    EXPECT_EQ(part.links[0].receivedBytes, part.links[0].sentBytes) << "loopback receives what it sends";
    EXPECT_GT(part.links[0].receivedBytes, 0u);
    EXPECT_EQ(part.links[3].index, 4u) << "eth0, as in the link dump";
    EXPECT_GT(part.links[3].receivedBytes, 0u);
}

// Only indexes 2 and 3 are usable. Index 10 is well formed but comes after the end message, so it
// must be left out as well.
TEST(RtnetlinkStatsParserTest, ReadsEachInterfacesFiguresAndStepsOverWhatItCannotUse) {
    Bytes bytes;
    putStatistics(bytes, {});
    putStatistics(bytes, {.index = 3, .received = 5'000'000'000ULL, .sent = 7, .padded = true});
    putStatistics(bytes, {.index = 4, .figures = false});   // asked for other figures
    // 24 bytes hold the two packet counts and the received bytes but stop just before the sent
    // bytes, so the pair is incomplete.
    putStatistics(bytes, {.index = 5, .figureBytes = 24});  // too short for the byte counts
    putStatistics(bytes, {.index = 0});                     // of no interface
    putStatistics(bytes, {.index = 6, .sequence = 7});      // a reply to someone else
    putLink(bytes, {.index = 8});                           // another kind of message
    auto start = bytes.size();                              // a statistics message too short for its header
    put(bytes, nlmsghdr{0, RTM_NEWSTATS, 0, 1, 0});
    put(bytes, std::uint32_t{9});
    close(bytes, start);
    putDone(bytes);
    putStatistics(bytes, {.index = 10});
    auto part = parseRtnetlinkStatsDump(bytes, 1);
    EXPECT_TRUE(part.done);
    EXPECT_EQ(part.links, (std::vector<RtnetlinkLinkCounters>{{2, 1000, 2000}, {3, 5'000'000'000ULL, 7}}));
}

TEST(RtnetlinkStatsParserTest, RejectsMalformedBuffersAndCarriesKernelErrors) {
    Bytes badAttribute;
    putStatistics(badAttribute, {});
    // The statistics header is 12 bytes, not 16 as for links, which puts the first attribute at
    // offset 28.
    const std::size_t firstAttribute = NLMSG_ALIGN(sizeof(nlmsghdr)) + NLMSG_ALIGN(sizeof(if_stats_msg));
    badAttribute[firstAttribute] = 2;  // shorter than its own header
    badAttribute[firstAttribute + 1] = 0;
    Bytes pastTheEnd;
    putStatistics(pastTheEnd, {});
    pastTheEnd.resize(pastTheEnd.size() - 8);
    // Loops over pointers because a braced list of vectors would copy both buffers.
    for (const auto* bytes : {&badAttribute, &pastTheEnd}) {
        try {
            parseRtnetlinkStatsDump(*bytes, 1);
            ADD_FAILURE() << "expected malformedMessage";
        } catch (const LinuxRouteSnapshotError& error) {
            EXPECT_EQ(error.kind(), RouteSnapshotErrorKind::malformedMessage);
        }
    }

    // A kernel older than statistics dumps answers the request it does not know so.
    Bytes refused;
    auto start = refused.size();
    put(refused, nlmsghdr{0, NLMSG_ERROR, 0, 1, 0});
    put(refused, std::int32_t{-EOPNOTSUPP});
    put(refused, nlmsghdr{});
    close(refused, start);
    try {
        parseRtnetlinkStatsDump(refused, 1);
        FAIL() << "expected an error";
    } catch (const LinuxRouteSnapshotError& error) {
        EXPECT_EQ(error.kind(), RouteSnapshotErrorKind::systemCall);
        EXPECT_EQ(error.code(), EOPNOTSUPP);
    }
}

}  // namespace
}  // namespace pelorix::platform

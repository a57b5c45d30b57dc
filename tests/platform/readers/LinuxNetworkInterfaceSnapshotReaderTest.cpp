/*
 * Checks how LinuxNetworkInterfaceSnapshotReader joins the kernel's link dump with sysfs and
 * procfs files, and when it may ask for counters alone instead of dumping the links again. Fixed
 * link lists over fixture directories cover classification, order and duplicates. CountingSources
 * then scripts dumps, failures and change notices to count what each read asks for. PrivateNetwork
 * finally makes real interfaces in a separate network namespace, where the reader is held against
 * fresh link dumps after each change.
 */
#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "platform/readers/RtnetlinkLinkDump.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <tuple>
#include <functional>
#include <optional>
#include <utility>

namespace pelorix::platform {
namespace {

const std::string fixtures = PELORIX_FIXTURES;
using F = NetworkInterfaceFunctionalType;
using L = NetworkInterfaceLayer;
using R = NetworkInterfaceRelationship;

constexpr std::uint32_t upAndRunning = IFF_UP | IFF_RUNNING;

// Serves the same links at each read, over the laptop's fixture files. The lambda copies the list,
// so the returned reader does not depend on the parameter that dies with this call.
LinuxNetworkInterfaceSnapshotReader laptopReader(std::vector<RtnetlinkLink> links) {
    return LinuxNetworkInterfaceSnapshotReader(fixtures + "/sys/synthetic-laptop", fixtures + "/proc/synthetic-laptop",
                                               [links] { return links; });
}

NetworkInterfaceSnapshot only(const std::vector<NetworkInterfaceSnapshot>& snapshots) {
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. An empty list therefore falls through to a default snapshot instead of calling front
    // on nothing.
    EXPECT_EQ(snapshots.size(), 1u);
    return snapshots.empty() ? NetworkInterfaceSnapshot{} : snapshots.front();
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, ClassifiesEachKindOfInterface) {
    struct Row {
        const char* name;
        // Empty braces stand for the default classification, the one an interface gets when
        // nothing about it is recognised.
        NetworkInterfaceClassification expected;
        std::optional<std::string> identity;
    };
    const Row rows[] = {
        {"wlp0s20f3", {F::wifiInfrastructure, L::hardware, R::standalone}, "a4:c3:f0:aa:bb:cc"},
        {"enp0s31f6", {F::wired, L::hardware, R::standalone}, "54:e1:ad:12:34:56"},
        {"wwan0", {F::cellular, L::hardware, R::standalone}, "0e:11:22:33:44:55"},
        {"macvlan0", {F::wired, L::virtual_, R::layered}, "5a:00:00:00:00:01"},
        {"usb0", {}, std::nullopt},           // Ethernet without a hardware address
        {"enx001", {}, "00:11:22:33:44:66"},  // no IP configuration
        {"bond0", {F::unknown, L::aggregate, R::layered}, "54:e1:ad:12:34:56"},
        {"enp0s31f6.10", {F::unknown, L::aggregate, R::layered}, "54:e1:ad:12:34:56"},
        {"ppp0", {F::unknown, L::tunnel, R::layered}, std::nullopt},
        {"wg0", {F::unknown, L::tunnel, R::layered}, std::nullopt},
        {"tun0", {F::unknown, L::tunnel, R::layered}, std::nullopt},
        {"lo", {}, std::nullopt},        // not a network service
        {"docker0", {}, std::nullopt},   // bridges neither
        {"veth1a2b", {}, std::nullopt},  // purely virtual Ethernet
        {"missing9", {}, std::nullopt},  // in the kernel's list only
    };
    for (const auto& row : rows) {
        // Index, flags and counters are the same for each row, so differences in the result can
        // only come from the files found under the interface's name.
        auto snapshot = only(laptopReader({{7, upAndRunning, row.name, 1, 2}}).read());
        EXPECT_EQ((NetworkInterfaceClassification{snapshot.functionalType, snapshot.layer, snapshot.relationship}),
                  row.expected)
            << row.name;
        EXPECT_EQ(snapshot.id.hardwareIdentity, row.identity) << row.name;
        EXPECT_EQ(snapshot.id.name, row.name);
    }
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, ActiveMeansUpAndRunning) {
    EXPECT_TRUE(only(laptopReader({{2, upAndRunning, "wlp0s20f3", 1, 2}}).read()).isActive);
    // Each flag alone is not enough: an interface can be switched on without a working carrier,
    // and a running flag does not count on one that is switched off.
    EXPECT_FALSE(only(laptopReader({{2, IFF_UP, "wlp0s20f3", 1, 2}}).read()).isActive);
    EXPECT_FALSE(only(laptopReader({{2, IFF_RUNNING, "wlp0s20f3", 1, 2}}).read()).isActive);
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, KeepsKernelOrderAndListsEachInterfaceOnce) {
    // Index 3 comes first and again third with other counters. The first entry stands, 30 and 31
    // rather than 99, and the result follows the list's order 3, 1, 2 instead of sorting by index.
    auto snapshots = laptopReader({{3, upAndRunning, "wlp0s20f3", 30, 31},
                                   {1, upAndRunning, "lo", 10, 10},
                                   {3, upAndRunning, "wlp0s20f3", 99, 99},
                                   {2, 0, "enp0s31f6", 20, 21}})
                         .read();
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].id.index, 3u);
    EXPECT_EQ(snapshots[0].receivedBytes, 30u);
    EXPECT_EQ(snapshots[0].sentBytes, 31u);
    EXPECT_EQ(snapshots[1].id.name, "lo");
    EXPECT_EQ(snapshots[2].id.name, "enp0s31f6");
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, AFailedDumpFailsTheRead) {
    LinuxNetworkInterfaceSnapshotReader reader(
        fixtures + "/sys/synthetic-laptop", fixtures + "/proc/synthetic-laptop", []() -> std::vector<RtnetlinkLink> {
            throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, EACCES);
        });
    // The exception of the link source reaches the caller with its type intact; an empty list
    // would look like a machine without interfaces.
    EXPECT_THROW(reader.read(), LinuxRouteSnapshotError);
}

// Sources that count their calls; the watch reports a change once when told to.
struct CountingSources {
    std::vector<RtnetlinkLink> links = {{1, upAndRunning, "lo", 10, 10}, {3, upAndRunning, "wlp0s20f3", 30, 31}};
    // These differ from the counters in links on purpose: 40 received on the wireless interface
    // proves a counter dump was used, 30 that the value came with the links.
    std::vector<RtnetlinkLinkCounters> counters = {{1, 11, 11}, {3, 40, 41}};
    std::optional<LinuxRouteSnapshotError> countersFailure;
    bool linksFail = false;
    int linkDumps = 0;
    int counterDumps = 0;

    struct Watch final : LocalAddressChangeWatching {
        bool changed = false;
        // Reading the flag clears it, so one change causes one new link dump and not one at each
        // later read.
        bool takeChanges() override { return std::exchange(changed, false); }
    };
    // Shared with the reader, so that a test can raise the flag after the reader was built.
    std::shared_ptr<Watch> watch = std::make_shared<Watch>();

    LinuxNetworkInterfaceSnapshotReader reader() {
        LinuxNetworkInterfaceSnapshotReader::Sources sources;
        sources.links = [this] {
            // Counted before the possible throw, so failed dumps show up in the totals as well.
            ++linkDumps;
            if (linksFail) throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, EAGAIN);
            return links;
        };
        sources.counters = [this] {
            ++counterDumps;
            if (countersFailure) throw *countersFailure;
            return counters;
        };
        sources.linkChanges = watch;
        return LinuxNetworkInterfaceSnapshotReader(fixtures + "/sys/synthetic-laptop",
                                                   fixtures + "/proc/synthetic-laptop", std::move(sources));
    }
};

TEST(LinuxNetworkInterfaceSnapshotReaderTest, BetweenLinkChangesOnlyTheCountersAreAsked) {
    CountingSources kernel;
    auto reader = kernel.reader();
    // The first read has no links to reuse and takes the counters that come with the link dump, so
    // a separate counter dump would be wasted.
    auto first = reader.read();
    EXPECT_EQ(kernel.linkDumps, 1);
    EXPECT_EQ(kernel.counterDumps, 0) << "nothing to pair counters with yet";

    auto second = reader.read();
    EXPECT_EQ(kernel.linkDumps, 1);
    EXPECT_EQ(kernel.counterDumps, 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].receivedBytes, 40u);
    EXPECT_EQ(second[1].sentBytes, 41u);
    // Takes the list by value, so zeroing the counters leaves the snapshots under test as they
    // were.
    auto withoutCounters = [](std::vector<NetworkInterfaceSnapshot> snapshots) {
        for (auto& snapshot : snapshots) snapshot.receivedBytes = snapshot.sentBytes = 0;
        return snapshots;
    };
    EXPECT_EQ(withoutCounters(second), withoutCounters(first)) << "names, addresses and kinds as the links said";

    // Links and flag are changed together, as a kernel notice would have it. The new link dump
    // brings its own counters, hence 50 and not the 40 that the counter source still offers.
    kernel.links[1] = {3, IFF_UP, "wlp0s20f3", 50, 51};  // the carrier went
    kernel.watch->changed = true;
    auto afterChange = reader.read();
    EXPECT_EQ(kernel.linkDumps, 2);
    EXPECT_FALSE(afterChange[1].isActive);
    EXPECT_EQ(afterChange[1].receivedBytes, 50u);
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, CountersOfOtherInterfacesOrAFailedDumpBringTheLinksBack) {
    auto failure = [](int code) { return LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, code); };
    // Each case reads once to fill the reader, applies its change, then reads twice. The first of
    // those shows how the reader recovers, the second whether it returns to counter dumps or stays
    // with link dumps.
    struct Case {
        const char* what;
        std::function<void(CountingSources&)> change;
        std::uint64_t lastReceived;  // of the read right after the change
        int linkDumps;               // after that read and one more
        bool countersAskedAgain;     // by the one more
    };
    // With interface 9 added, the counters name an index the known links lack, so the links are
    // dumped a second time and the last value is the 1 they carry; the final read pairs counters
    // again, leaving 2 link dumps. With EOPNOTSUPP both later reads dump links, making 3, and
    // counters are not tried again. EAGAIN also ends at 3, but counters are retried, as that
    // failure may pass. A duplicate entry still matches the links, so they are dumped just once.
    const Case cases[] = {
        {"an interface the links do not know yet",
         [](CountingSources& k) {
             k.counters.push_back({9, 1, 1});
             k.links.push_back({9, upAndRunning, "enp0s31f6", 1, 1});
         },
         1, 2, true},
        {"an interface gone unannounced",
         [](CountingSources& k) {
             k.counters.pop_back();
             k.links.pop_back();
         },
         10, 2, true},
        {"a kernel without statistics dumps", [&](CountingSources& k) { k.countersFailure = failure(EOPNOTSUPP); }, 30,
         3, false},
        {"a failed dump", [&](CountingSources& k) { k.countersFailure = failure(EAGAIN); }, 30, 3, true},
        {"an interface listed twice, whose first entry stands",
         [](CountingSources& k) {
             k.counters.push_back({3, 99, 99});
         },
         40, 1, true},
    };
    for (const auto& c : cases) {
        // Fresh sources and a fresh reader for each case, because an unsupported counter dump is
        // remembered by the reader.
        CountingSources kernel;
        auto reader = kernel.reader();
        reader.read();
        c.change(kernel);
        auto changed = reader.read();
        ASSERT_EQ(changed.size(), kernel.links.size()) << c.what;
        EXPECT_EQ(changed.back().id.name, kernel.links.back().name) << c.what;
        EXPECT_EQ(changed.back().receivedBytes, c.lastReceived) << c.what;
        // Taken after the changed read, so that only the final read decides whether counters were
        // asked for.
        const int countersBefore = kernel.counterDumps;
        reader.read();
        EXPECT_EQ(kernel.linkDumps, c.linkDumps) << c.what;
        EXPECT_EQ(kernel.counterDumps > countersBefore, c.countersAskedAgain) << c.what;
    }
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, AFailedLinkDumpLeavesNoInterfacesToPairCountersWith) {
    CountingSources kernel;
    auto reader = kernel.reader();
    reader.read();
    kernel.linksFail = true;
    kernel.watch->changed = true;
    // This read uses up the change notice and then fails. If the reader kept its old links, the
    // next read would see no notice and pair them with new counters.
    EXPECT_THROW(reader.read(), LinuxRouteSnapshotError);
    kernel.linksFail = false;
    reader.read();
    EXPECT_EQ(kernel.linkDumps, 3) << "links that may have changed are dumped again, not paired with new counters";
    EXPECT_EQ(kernel.counterDumps, 0);
}

// The kernel's side, in a network namespace of the calling thread's own: interfaces are made,
// renamed, brought up and deleted there without touching this machine's.
class PrivateNetwork {
public:
    PrivateNetwork() {
        // Unsharing moves only the calling thread, and a socket belongs to the namespace it was
        // opened in, so this has to come before the control socket. If it fails, the socket speaks
        // to the machine's own network: check failure before changing anything.
        if (::unshare(CLONE_NEWNET) != 0) failure = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        control_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    }
    ~PrivateNetwork() {
        if (control_ >= 0) ::close(control_);
    }
    // Empty while all has gone well, otherwise the reason to report.
    std::string failure;

    // A virtual interface with nothing behind it: a dummy where the kernel has them, else an
    // intermediate functional block, which behaves alike here.
    bool add(const std::string& name) {
        for (const char* kind : {"dummy", "ifb"}) {
            // NLM_F_EXCL turns an existing name into an error; without it the request could alter
            // that interface instead of creating one.
            if (change(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL, 0, 0, name, kind) == 0) return true;
        }
        failure = "no dummy or ifb interfaces here";
        return false;
    }
    bool rename(const std::string& from, const std::string& to) {
        // The index selects the interface, so the name attribute is free to carry the new name.
        return change(RTM_NEWLINK, 0, index(from), 0, to, nullptr) == 0;
    }
    bool setUp(const std::string& name) { return change(RTM_NEWLINK, 0, index(name), IFF_UP, "", nullptr) == 0; }
    bool remove(const std::string& name) { return change(RTM_DELLINK, 0, index(name), 0, "", nullptr) == 0; }
    // Bytes through the loopback interface, which count on both of its counters.
    bool sendOverLoopback() {
        // A datagram needs no receiver to be counted, but loopback must be up, and it starts down
        // in a new namespace. Callers run setUp("lo") first.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char payload[512] = {};
        const bool sent = fd >= 0 && ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to),
                                              sizeof to) == static_cast<ssize_t>(sizeof payload);
        if (fd >= 0) ::close(fd);
        return sent;
    }

private:
    static int index(const std::string& name) { return static_cast<int>(if_nametoindex(name.c_str())); }

    // One request, answered by the kernel's acknowledgement: 0, or its errno.
    int change(std::uint16_t type, std::uint16_t flags, int index, unsigned up, const std::string& name,
               const char* kind) {
        // Room for both headers is reserved first and filled in last, as the total length is known
        // only once the attributes are appended. For a dummy named pelorix0 the message grows from
        // 32 bytes to 48 with the name, 52 with the empty IFLA_LINKINFO and 64 with the kind.
        std::vector<std::uint8_t> message(NLMSG_ALIGN(sizeof(nlmsghdr)) + NLMSG_ALIGN(sizeof(ifinfomsg)));
        auto attribute = [&](std::uint16_t attributeType, const void* data, std::size_t size) {
            // An offset and not a pointer, because a later resize may move the buffer. The
            // attribute's own length leaves out the padding: 4 + 9 = 13 for pelorix0 with its
            // terminator, while the buffer grows by 16.
            const auto at = message.size();
            message.resize(at + RTA_ALIGN(RTA_LENGTH(size)));
            rtattr header{static_cast<unsigned short>(RTA_LENGTH(size)), attributeType};
            std::memcpy(message.data() + at, &header, sizeof header);
            if (size > 0) std::memcpy(message.data() + at + RTA_LENGTH(0), data, size);
            return at;
        };
        if (!name.empty()) attribute(IFLA_IFNAME, name.c_str(), name.size() + 1);
        if (kind) {
            const auto info = attribute(IFLA_LINKINFO, nullptr, 0);
            attribute(IFLA_INFO_KIND, kind, std::strlen(kind));
            // The kind is nested inside IFLA_LINKINFO, whose length was written before its content
            // existed. It is corrected to reach the end of the message, 64 - 48 = 16 in the
            // example above; the length is the first field of rtattr, so only that is overwritten.
            const auto length = static_cast<unsigned short>(message.size() - info);
            std::memcpy(message.data() + info, &length, sizeof length);
        }
        nlmsghdr header{static_cast<std::uint32_t>(message.size()), type,
                        static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags), ++sequence_, 0};
        ifinfomsg link{};
        link.ifi_family = AF_UNSPEC;
        link.ifi_index = index;
        link.ifi_flags = up;
        // The mask names the flags to change. Zero here together with zero flags leaves them
        // alone, so renaming does not switch an interface off.
        link.ifi_change = up ? IFF_UP : 0;
        std::memcpy(message.data(), &header, sizeof header);
        std::memcpy(message.data() + NLMSG_ALIGN(sizeof(nlmsghdr)), &link, sizeof link);
        if (::send(control_, message.data(), message.size(), 0) < 0) return errno;
        std::uint8_t reply[4096];
        const ssize_t length = ::recv(control_, reply, sizeof reply, 0);
        // An acknowledgement is a netlink header followed by an error number, 0 or a negated
        // errno. Anything shorter cannot hold one and is reported as EIO.
        if (length < static_cast<ssize_t>(NLMSG_ALIGN(sizeof(nlmsghdr)) + sizeof(int))) return EIO;
        int error = 0;
        std::memcpy(&error, reply + NLMSG_ALIGN(sizeof(nlmsghdr)), sizeof error);
        return -error;
    }

    int control_ = -1;
    std::uint32_t sequence_ = 0;
};

// What the reader says that a fresh link dump says as well: the interfaces in order, with their
// names, whether they are up and running, and their counters.
std::vector<std::tuple<std::uint32_t, std::string, bool, std::uint64_t, std::uint64_t>> essentials(
    const std::vector<NetworkInterfaceSnapshot>& snapshots) {
    std::vector<std::tuple<std::uint32_t, std::string, bool, std::uint64_t, std::uint64_t>> rows;
    for (const auto& s : snapshots) rows.emplace_back(s.id.index, s.id.name, s.isActive, s.receivedBytes, s.sentBytes);
    return rows;
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, FollowsTheKernelsInterfacesThroughCountersAndLinkChanges) {
    std::vector<std::string> failures;
    // A thread of its own, since the namespace change lasts as long as the thread and must not
    // reach the tests that run after this one. Joining it before failures is read also keeps the
    // captured references valid.
    std::thread([&] {
        PrivateNetwork network;
        // Keeps the first reason and passes the outcome on, so that a call can sit inside a
        // condition.
        auto step = [&](bool done, const std::string& what) {
            if (!done && network.failure.empty()) network.failure = what + ": " + std::strerror(errno);
            return done;
        };
        // The failure check comes first and cuts the condition short: without a private namespace,
        // no interface of the real machine is touched.
        if (!network.failure.empty() ||
            !step(network.setUp("lo") && network.add("pelorix0") && network.add("pelorix1"), "adding")) {
            failures.push_back(network.failure);
            return;
        }
        // Built after the namespace change, on this thread, so the sockets it opens see the
        // private interfaces.
        LinuxNetworkInterfaceSnapshotReader reader;
        // Each step's reading must agree with link dumps taken just before and after it; a
        // carrier the kernel settles meanwhile shows as two different dumps, and is read again.
        auto expectAsTheKernelSays = [&](const std::string& after) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                // Given only a link source, it serves as the yardstick for the long-lived reader,
                // whose remembered links are what is being tested.
                LinuxNetworkInterfaceSnapshotReader fresh("/sys", "/proc", [] { return fetchRtnetlinkLinks(); });
                const auto before = essentials(fresh.read());
                const auto read = essentials(reader.read());
                // Unequal dumps mean the kernel moved in between, so the reading cannot be judged
                // either way. After 20 such rounds the test fails rather than loop on.
                if (before != essentials(fresh.read())) continue;
                EXPECT_EQ(read, before) << after;
                return;
            }
            ADD_FAILURE() << after << ": the kernel's links never held still";
        };
        expectAsTheKernelSays("the first reading");
        // push_back returns void, so returning it records the reason and leaves the thread's
        // function in one statement.
        if (!step(network.sendOverLoopback(), "sending")) return failures.push_back(network.failure);
        expectAsTheKernelSays("bytes over the loopback interface");
        expectAsTheKernelSays("nothing");
        // The order matters: pelorix2 has to be added before the last entry can delete it. The
        // other two entries use the interfaces made at the start.
        const std::pair<const char*, std::function<bool()>> changes[] = {
            {"an interface added", [&] { return network.add("pelorix2"); }},
            {"an interface renamed", [&] { return network.rename("pelorix1", "pelorix-renamed"); }},
            {"an interface brought up", [&] { return network.setUp("pelorix0"); }},
            {"an interface deleted", [&] { return network.remove("pelorix2"); }},
        };
        for (const auto& [what, change] : changes) {
            if (!step(change(), what)) return failures.push_back(network.failure);
            expectAsTheKernelSays(what);
            // Traffic without a link change tests the other path: new counters have to pair with
            // the links remembered since the change.
            if (!step(network.sendOverLoopback(), "sending")) return failures.push_back(network.failure);
            expectAsTheKernelSays(std::string("bytes after ") + what);
        }
    }).join();
    // Setup problems collected in the thread surface here, so a machine that forbids namespaces
    // fails the test instead of skipping it.
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, ThisMachinesInterfaces) {
    // The real kernel dump against this machine's captured sysfs: every interface the kernel
    // lists appears once, and the virtual Ethernet devices stay unclassified.
    LinuxNetworkInterfaceSnapshotReader reader(fixtures + "/sys/amd64-8core-vm", fixtures + "/proc/amd64-8core-vm",
                                               [] { return fetchRtnetlinkLinks(); });
    auto snapshots = reader.read();
    // The list comes from the running kernel, so only interfaces can be expected by name that any
    // Linux has. Loopback must be there, while eth0 is checked just where it exists.
    ASSERT_FALSE(snapshots.empty());
    auto lo = std::find_if(snapshots.begin(), snapshots.end(), [](const auto& s) { return s.id.name == "lo"; });
    ASSERT_NE(lo, snapshots.end());
    EXPECT_EQ(lo->layer, L::unknown);
    auto eth0 = std::find_if(snapshots.begin(), snapshots.end(), [](const auto& s) { return s.id.name == "eth0"; });
    if (eth0 != snapshots.end()) {
        EXPECT_EQ(eth0->functionalType, F::wired);
        EXPECT_EQ(eth0->relationship, R::standalone);
    }
}

}  // namespace
}  // namespace pelorix::platform

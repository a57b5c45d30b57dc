#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "Pelorix/readers/NettopNetworkProcessBandwidthParser.h"
#include "tools/nettop/NettopCSV.h"
#include "tools/nettop/NettopOptions.h"
#include "tools/nettop/ProcessTraffic.h"
#include "tools/nettop/TCPSocketOwners.h"
#include "tools/nettop/TCPSocketStatistics.h"

namespace pelorix::nettop {
namespace {

std::vector<std::string> words(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

TEST(NettopOptions, AcceptsTheReadersCommandLineAndRefusesOthers) {
    auto parsed = parseNettopOptions(
        words({"-P", "-L", "0", "-d", "-x", "-n", "-t", "external", "-s", "1", "-J", "bytes_in,bytes_out"}));
    ASSERT_TRUE(std::holds_alternative<NettopOptions>(parsed));
    EXPECT_EQ(std::get<NettopOptions>(parsed), (NettopOptions{0, 1, true}));
    EXPECT_EQ(std::get<NettopOptions>(parseNettopOptions(words({"-L", "3", "-s", "2"}))), (NettopOptions{3, 2, false}));

    for (auto bad : {words({"-q"}), words({"-L"}), words({"-L", "x"}), words({"-s", "0"}), words({"-t", "wifi"}),
                     words({"-J", "bytes_in"})}) {
        EXPECT_TRUE(std::holds_alternative<NettopUsageError>(parseNettopOptions(bad))) << bad.front();
    }
}

TEST(NettopCSV, RowsReadBackThroughTheReadersParser) {
    struct Case {
        ProcessTrafficRow row;
        std::string line;
        std::string parsedName;
    };
    const Case cases[] = {
        {{7, "web", 1000, 20}, "web.7,1000,20,\n", "web"},
        {{8, "a,b \"c\"", 1, 2}, "\"a,b \"\"c\"\".8\",1,2,\n", "a,b \"c\""},
        {{9, "line\nfeed\x7F", 0, 0}, "line?feed?.9,0,0,\n", "line?feed?"},
        {{10, "bad\xFF", 0, 0}, "bad\xEF\xBF\xBD.10,0,0,\n", "bad\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const auto line = nettopRowLine(c.row);
        EXPECT_EQ(line, c.line);
        NettopNetworkProcessBandwidthParser parser;
        parser.consume(",bytes_in,bytes_out,");
        auto result = parser.consume(line.substr(0, line.size() - 1));
        EXPECT_TRUE(std::holds_alternative<std::optional<NetworkProcessBandwidthSnapshot>>(result)) << c.line;
        auto fields = NettopNetworkProcessBandwidthParser::splitCSVFields(line.substr(0, line.size() - 1));
        ASSERT_TRUE(fields);
        auto parsed = NettopNetworkProcessBandwidthParser::parseRow((*fields)[0], (*fields)[1], (*fields)[2]);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->name, c.parsedName);
    }
    EXPECT_EQ(nettopRowLine({11, "", 5, 5}), "") << "a nameless row could not be read back";
}

TEST(ProcessTrafficSampler, FirstSampleTotalsThenBytesPerSample) {
    ProcessTrafficSampler sampler(/*externalOnly*/ true);
    const std::unordered_map<std::uint64_t, ProcessOwner> owners{
        {100, {7, "web"}}, {101, {7, "web"}}, {200, {3, "mail"}}, {300, {9, "local"}}};
    auto first = sampler.sample(
        {{1, 100, 500, 50, false}, {2, 200, 0, 0, false}, {3, 300, 9, 9, true}, {4, 999, 7, 7, false}}, owners);
    EXPECT_EQ(first, (std::vector<ProcessTrafficRow>{{3, "mail", 0, 0}, {7, "web", 500, 50}}))
        << "loopback and sockets of unknown owners are left out; idle owners stay";

    // Socket 1 grew, socket 5 is new (counted from its start), socket 2 closed, a counter went back.
    auto second = sampler.sample({{1, 100, 800, 60, false}, {5, 101, 40, 4, false}, {6, 200, 3, 0, false}}, owners);
    EXPECT_EQ(second, (std::vector<ProcessTrafficRow>{{3, "mail", 3, 0}, {7, "web", 340, 14}}));
    auto third = sampler.sample({{1, 100, 700, 60, false}}, owners);
    EXPECT_EQ(third, (std::vector<ProcessTrafficRow>{{7, "web", 0, 0}}));
}

TEST(TCPSocketOwners, MapsSocketLinksToTheLowestProcess) {
    auto owners = findSocketOwners(std::string(PELORIX_FIXTURES) + "/proc/socket-owners");
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners.at(555).processIdentifier, 10);
    EXPECT_EQ(owners.at(555).name, "server");
    EXPECT_EQ(owners.at(777).processIdentifier, 20);
    EXPECT_EQ(owners.at(777).name, "web, \"beta\"");
}

// A real loopback connection inside this process is seen by the kernel's statistics and mapped
// back to this process.
TEST(TCPSocketStatistics, SeesThisProcessLoopbackTraffic) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int server = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);
    const std::string payload(5000, 'x');
    ASSERT_EQ(::send(client, payload.data(), payload.size(), 0), static_cast<ssize_t>(payload.size()));
    std::string received(payload.size(), '\0');
    ASSERT_EQ(::recv(server, received.data(), received.size(), MSG_WAITALL), static_cast<ssize_t>(payload.size()));

    auto sockets = readTCPSocketStatistics();
    ASSERT_TRUE(std::holds_alternative<std::vector<SocketTraffic>>(sockets));
    ProcessTrafficSampler everything(false);
    auto rows = everything.sample(std::get<std::vector<SocketTraffic>>(sockets), findSocketOwners());
    auto own =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.processIdentifier == getpid(); });
    ASSERT_NE(own, rows.end());
    EXPECT_GE(own->bytesIn, payload.size());

    ProcessTrafficSampler externalOnly(true);
    auto external = externalOnly.sample(std::get<std::vector<SocketTraffic>>(sockets), findSocketOwners());
    EXPECT_TRUE(std::none_of(external.begin(), external.end(),
                             [](const auto& row) { return row.processIdentifier == getpid(); }));
    for (int fd : {server, client, listener}) ::close(fd);
}

}  // namespace
}  // namespace pelorix::nettop

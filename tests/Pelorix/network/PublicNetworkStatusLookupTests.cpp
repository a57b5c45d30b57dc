/*
 * Checks the public address lookup in two layers. EchoServiceRequest is one blocking call, tested
 * against a local HTTPS server that plays scripted answers; it gives an address or nothing.
 * CurlPublicNetworkStatusLookup repeats such a call on worker threads and delivers results through
 * the main queue, which the tests drive by hand so that minutes pass at once. A stop or restart
 * has to keep a late result from arriving.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Pelorix/network/CurlPublicNetworkStatusLookup.h"
#include "Pelorix/network/NetworkBuildSettings.h"
#include "Pelorix/network/NetworkModuleSettingsPage.h"
#include "ScriptedHttpsServer.h"
#include "platform/ManualMainQueue.h"
#include "platform/WorkerThreads.h"

namespace pelorix {
namespace {

using testing::ScriptedHttpsServer;
using namespace std::chrono_literals;

// A JSON object of exactly `size` bytes whose "ip" is a valid address.
std::string bodyOfSize(std::size_t size) {
    // The fixed text takes 29 bytes, so size must be at least that; below it the unsigned
    // subtraction for the padding would wrap.
    const std::string head = R"({"ip":"203.0.113.7","pad":")";
    const std::string tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

EchoServiceRequest requestTo(const ScriptedHttpsServer& server, std::chrono::milliseconds timeout = 5s) {
    // The server's own certificate is passed along as trusted, without which the handshake fails.
    return {server.url("/ip"), timeout, server.certificateFile()};
}

TEST(EchoServiceRequest, AcceptsOnlySuccessfulSmallAnswersWithAnAddress) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> expected;
    };
    // The cases sit on the limits: 299 passes and 300 does not, 1,024 bytes pass and 1,025 do not.
    // In the raw string \n stays a JSON escape, so the parsed address has a space before and a
    // newline after it, which are trimmed. A host name or an empty text is no address.
    const std::vector<Case> cases{
        {200, R"({"ip":"203.0.113.7"})", "203.0.113.7"}, {299, R"({"ip":"203.0.113.7"})", "203.0.113.7"},
        {300, R"({"ip":"203.0.113.7"})", std::nullopt},  {304, R"({"ip":"203.0.113.7"})", std::nullopt},
        {500, R"({"ip":"203.0.113.7"})", std::nullopt},  {200, bodyOfSize(1024), "203.0.113.7"},
        {200, bodyOfSize(1025), std::nullopt},           {200, R"({"ip":" 2001:db8::1\n"})", "2001:db8::1"},
        {200, R"({"ip":"echo.example"})", std::nullopt}, {200, R"({"ip":""})", std::nullopt},
    };
    std::size_t next = 0;
    // Runs on the server's thread and reads next through the reference. The loop below waits for
    // each reply before moving on, so every request gets its own case.
    ScriptedHttpsServer server([&](const std::string&) {
        return ScriptedHttpsServer::Answer{cases[next].status, cases[next].body};
    });
    for (; next < cases.size(); ++next) {
        EXPECT_EQ(requestTo(server)(std::stop_token{}), cases[next].expected)
            << cases[next].status << " " << cases[next].body.size();
    }
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The server was asked for /ip; the query is added by the request itself.
    EXPECT_EQ(requests[0].rfind("GET /ip?format=json HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nAccept: application/json\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
}

TEST(EchoServiceRequest, InformationalStatusTimeOutAndPlainHttpGiveNothing) {
    ScriptedHttpsServer server([](const std::string& request) {
        if (request.find("/slow") != std::string::npos)
            return ScriptedHttpsServer::Answer{200, R"({"ip":"203.0.113.7"})", 1500ms};
        return ScriptedHttpsServer::Answer{199, R"({"ip":"203.0.113.7"})"};
    });
    // A 199 is informational, not a final answer, so its body must not be used even though it
    // holds a valid address.
    EXPECT_EQ(requestTo(server, 700ms)(std::stop_token{}), std::nullopt);
    // The answer comes after 1,500 ms, well past the 300 ms allowed.
    EXPECT_EQ((EchoServiceRequest{server.url("/slow"), 300ms, server.certificateFile()}(std::stop_token{})),
              std::nullopt);
    // Not https: nothing is sent at all.
    const auto before = server.requests().size();
    std::string plain = server.url("/ip");
    // Swaps only the five letters of https, so port and path still lead to the running server and
    // a request sent by mistake would be recorded.
    plain.replace(0, 5, "http");
    EXPECT_EQ((EchoServiceRequest{plain, 1s, server.certificateFile()}(std::stop_token{})), std::nullopt);
    EXPECT_EQ(server.requests().size(), before);
}

TEST(EchoServiceRequest, UntrustedCertificateGivesNothing) {
    ScriptedHttpsServer server([](const std::string&) {
        return ScriptedHttpsServer::Answer{200, R"({"ip":"203.0.113.7"})"};
    });
    // Without the certificate file the self-signed certificate has no trusted issuer.
    EXPECT_EQ((EchoServiceRequest{server.url("/ip"), 2s, std::nullopt}(std::stop_token{})), std::nullopt);
}

// Unless its packager names another service or none, a build asks a public one that answers
// GET ?format=json with {"ip": ...}, and the settings page names it. (This machine's network is
// closed: only the request the program would send is checked here.)
TEST(EchoServiceRequest, TheDefaultBuildAsksAPublicService) {
    const EchoServiceRequest request{PELORIX_DEFAULT_PUBLIC_IP_ECHO_URL, std::chrono::seconds(10), std::nullopt};
    EXPECT_EQ(request.url(), "https://api.ipify.org?format=json");
    EXPECT_NE(
        NetworkModuleSettingsPage::publicStatusFooter(PELORIX_DEFAULT_PUBLIC_IP_ECHO_URL).find("checks api.ipify.org"),
        std::string::npos);
}

struct LookupFixture : ::testing::Test {
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::vector<std::optional<std::string>> delivered;

    // Queue tasks can start workers and workers can post back to the queue, so one pass is not
    // enough. It repeats until the workers are idle and the queue is still empty.
    void settle() {
        do {
            queue.runUntilIdle();
            workers.waitUntilIdle();
        } while (queue.pendingCount() > 0);
    }
    PublicNetworkStatusLookingUp::Update recorder() {
        return [this](const std::optional<std::string>& address) { delivered.push_back(address); };
    }
};

TEST_F(LookupFixture, AsksAtOnceThenAfterEachRefreshInterval) {
    // Atomic because the lookup increments it on a worker thread while the test reads it.
    std::atomic<int> calls{0};
    CurlPublicNetworkStatusLookup lookup(queue, workers, [&](std::stop_token) -> std::optional<std::string> {
        // Odd calls succeed and even calls fail, which shows that a failure is delivered too, as
        // an empty value.
        return ++calls % 2 == 1 ? std::optional<std::string>("203.0.113.7") : std::nullopt;
    });
    lookup.start(recorder());
    settle();
    EXPECT_EQ(delivered, (std::vector<std::optional<std::string>>{"203.0.113.7"}));
    // The interval is 300 seconds: nothing new happens at 299, and the next second brings the
    // second call.
    queue.advance(299s);
    settle();
    EXPECT_EQ(calls, 1);
    queue.advance(1s);
    settle();
    EXPECT_EQ(delivered, (std::vector<std::optional<std::string>>{"203.0.113.7", std::nullopt}));
    lookup.stop();
    // Two further intervals pass, but after stop no call follows.
    queue.advance(600s);
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(LookupFixture, StoppingOrRestartingDuringALookupDropsItsResult) {
    ScriptedHttpsServer server([](const std::string&) {
        // The delay keeps the request open long enough for stop or start to arrive in the middle
        // of it.
        return ScriptedHttpsServer::Answer{200, R"({"ip":"203.0.113.7"})", 200ms};
    });
    CurlPublicNetworkStatusLookup lookup(queue, workers, requestTo(server));
    lookup.start(recorder());
    queue.runUntilIdle();  // the request is on its way
    lookup.stop();
    settle();
    EXPECT_TRUE(delivered.empty());

    std::vector<std::optional<std::string>> second;
    lookup.start(recorder());
    queue.runUntilIdle();
    // Starting again without stop replaces the receiver. The first lookup's result reaches neither
    // list, so second gets exactly one entry.
    lookup.start([&](const std::optional<std::string>& address) { second.push_back(address); });
    settle();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(second, (std::vector<std::optional<std::string>>{"203.0.113.7"}));
}

}  // namespace
}  // namespace pelorix

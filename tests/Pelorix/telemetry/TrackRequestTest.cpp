/*
 * Follows a batch of usage events from its construction to an HTTP exchange. The first test builds
 * the request and compares its parts and its JSON body with a fixture file, without any network.
 * The loopback tests then send requests through the curl transport, either to a server inside the
 * test process or to places where sending has to fail. Their shared fixture runs a send as a task
 * on a manual queue and reports its end as a response or as a thrown failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "LoopbackHttpServer.h"
#include "Pelorix/telemetry/CurlUsageSignalTransport.h"
#include "Pelorix/telemetry/MixpanelTrackUsageSignal.h"
#include "TelemetryTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"

namespace pelorix {
namespace {

using namespace std::chrono;

// The text has to be a valid UUID, because the parsed result is dereferenced without a check.
platform::Uuid uuid(const char* text) {
    return *platform::Uuid::fromString(text);
}

// Builds one event from each kind of input: daily activity, an engagement entry point and a
// product signal. They share a time and a pseudonym but have their own event ids, so the order in
// the batch can be told from the body.
std::vector<MixpanelTrackUsageSignal> threeEvents() {
    const auto metadata = testing::testAnalyticsMetadata();
    const auto pseudonym = uuid("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    // One millisecond before the next full second, where rounding and cutting off would give
    // different seconds.
    const system_clock::time_point at = sys_seconds(seconds(1'797'411'600)) + milliseconds(999);
    return {
        MixpanelTrackUsageSignal::make(metadata, AppDailyActiveUsage{}, at, pseudonym,
                                       uuid("00000000-0000-4000-8000-000000000001")),
        MixpanelTrackUsageSignal::make(metadata, EngagementEntryPoint::ambrelSegment, at, pseudonym,
                                       uuid("00000000-0000-4000-8000-000000000002")),
        MixpanelTrackUsageSignal::make(metadata,
                                       ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::separateAll),
                                       at, pseudonym, uuid("00000000-0000-4000-8000-000000000003")),
    };
}

// A file that cannot be opened gives an empty string, which the JSON parser then rejects by
// throwing, so a missing fixture fails the test.
std::string fixture(const char* name) {
    std::ifstream file(std::string(PELORIX_FIXTURES) + "/telemetry/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TrackRequestTest, BatchIsOnePostOfAJSONArrayInQueueOrder) {
    const auto request = makeTrackRequest(testing::testAnalyticsMetadata(), threeEvents());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "https://analytics-us.example/track?ip=0");
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->headers, std::vector<std::string>{"Content-Type: application/json"});
    EXPECT_EQ(request->timeout, seconds(60));
    // Both sides are parsed first, so spacing and the order of object keys do not matter, while
    // the order of the events in the array does.
    EXPECT_EQ(nlohmann::json::parse(request->body), nlohmann::json::parse(fixture("track-batch.json")));

    // Without build metadata there is no request at all, even though there are events.
    EXPECT_FALSE(makeTrackRequest(std::nullopt, threeEvents()));
}

// The leading :: is needed: inside pelorix, plain `testing` finds pelorix::testing from the
// support header before GoogleTest's namespace.
class LoopbackTransportTest : public ::testing::Test {
protected:
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;

    // Runs one send to its end on the manual queue.
    std::optional<UsageSignalHttpResponse> send(UsageSignalHttpRequest request, bool& threw) {
        CurlUsageSignalTransport transport(workers);
        std::optional<UsageSignalHttpResponse> result;
        threw = false;
        // Takes what it needs as parameters, which live in the coroutine's frame. Those passed by
        // reference stay valid because the loop below keeps this function from returning until the
        // task is done.
        auto task = [](CurlUsageSignalTransport& transport, UsageSignalHttpRequest request,
                       std::optional<UsageSignalHttpResponse>& result, bool& threw) -> platform::Task<void> {
            try {
                result = co_await transport.send(std::move(request));
            } catch (...) {
                // Turns the failure into a flag, so a test can tell a send that threw from one
                // that answered.
                threw = true;
            }
        };
        auto handle = platform::spawn(queue, task(transport, std::move(request), result, threw));
        // A real transfer needs real time, so the loop alternates between running the queue and a
        // short sleep. It has no time limit of its own.
        while (!handle.isDone()) {
            queue.runPending();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return result;
    }
};

TEST_F(LoopbackTransportTest, PostsTheBatchAndReadsTheAnswer) {
    testing::LoopbackHttpServer server([](const auto&, std::size_t) {
        // The line break after the 1 is deliberate: the answer still has to be classified as
        // delivered.
        return testing::LoopbackHttpServer::Answer{200, "1\n"};
    });
    auto request = *makeTrackRequest(testing::testAnalyticsMetadata(server.origin()), threeEvents());
    bool threw = false;
    const auto response = send(request, threw);
    ASSERT_TRUE(response);
    EXPECT_EQ(classifyUsageSignalResponse(*response), UsageSignalDeliveryOutcome::delivered);
    const auto requests = server.requests();
    // Stops the test here unless exactly one request arrived, since the checks below index the
    // first one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/track?ip=0");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.count("cookie"), 0u);
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    EXPECT_EQ(requests[0].body, request.body);
}

TEST_F(LoopbackTransportTest, PlainHTTPIsRefusedBeyondLoopback) {
    EXPECT_EQ(CurlUsageSignalTransport::allowedProtocols("http://127.0.0.1:8080/track"), "http,https");
    EXPECT_EQ(CurlUsageSignalTransport::allowedProtocols("http://LOCALHOST/track"), "http,https");
    EXPECT_EQ(CurlUsageSignalTransport::allowedProtocols("http://127.0.0.1@analytics.example/track"), "https");
    EXPECT_EQ(CurlUsageSignalTransport::allowedProtocols("http://127.0.0.1.example/track"), "https");
    bool threw = false;
    // Refused before any connection: the scheme is not allowed for this host.
    EXPECT_FALSE(send(UsageSignalHttpRequest{.url = "http://analytics.invalid/track?ip=0", .body = "[]"}, threw));
    EXPECT_TRUE(threw);
}

TEST_F(LoopbackTransportTest, NoConnectionThrows) {
    std::string origin;
    {
        // Exists only to obtain a port; it is destroyed at the end of the block, so the later send
        // finds no listener there.
        testing::LoopbackHttpServer closed(
            [](const auto&, std::size_t) { return testing::LoopbackHttpServer::Answer{}; });
        origin = closed.origin();
    }
    bool threw = false;
    EXPECT_FALSE(send(UsageSignalHttpRequest{.url = origin + "/track?ip=0", .body = "[]"}, threw));
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace pelorix

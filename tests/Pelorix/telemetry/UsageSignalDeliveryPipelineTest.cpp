/*
 * Tests the bounded signal queue alone and then the delivery pipeline around it, using plain
 * numbers as elements. Harness joins the pipeline to a scripted transport, a recording retry clock
 * and a manual queue, so retry waits pass in virtual time. A test appends elements, calls flush,
 * moves the queue on, and then looks at the requests sent and the elements left. Together the
 * cases fix which element gives way when the queue is full, which answers lead to a retry, and how
 * clearing or stopping ends a delivery.
 */
#include <gtest/gtest.h>

#include "Pelorix/telemetry/UsageSignalDeliveryPipeline.h"
#include "TelemetryTestSupport.h"
#include "platform/ManualMainQueue.h"

namespace pelorix {
namespace {

using namespace std::chrono;
using testing::RecordingRetryClock;
using testing::ScriptedTransport;
using P = UsageSignalPriority;

// Elements are plain numbers; a batch's request body lists them, so tests see what was sent.
using Pipeline = UsageSignalDeliveryPipeline<int>;

// Each number is followed by a comma, the last one too, so 50 and 51 give "50,51,".
std::string listed(const std::vector<int>& batch) {
    std::string text;
    for (int element : batch) text += std::to_string(element) + ",";
    return text;
}

// The callbacks given to the pipeline hold this object's address, so a harness has to stay where
// it was built and must not be copied or moved.
struct Harness {
    platform::ManualMainQueue queue;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<RecordingRetryClock> clock = std::make_shared<RecordingRetryClock>();
    // Read when the pipeline asks for it, so a test can set it after the harness is built.
    double jitter = 1.0;
    bool buildsRequests = true;
    // Declared last because its setup uses the members above; it is therefore also destroyed
    // before them.
    Pipeline pipeline{{
        .mainQueue = queue,
        .transport = transport,
        .retryClock = clock,
        .retryJitter = [this] { return jitter; },
        .makeRequest = [this](const std::vector<int>& batch) -> std::optional<UsageSignalHttpRequest> {
            if (!buildsRequests) return std::nullopt;
            return UsageSignalHttpRequest{.url = "https://a.example/track?ip=0", .body = listed(batch)};
        },
    }};

    void fill(int from, int count, P priority) {
        for (int i = 0; i < count; ++i) pipeline.append(from + i, priority);
    }
    std::vector<int> queued() const {
        std::vector<int> elements;
        for (const auto& entry : pipeline.queuedSignals().entries()) elements.push_back(entry.element);
        return elements;
    }
};

TEST(BoundedUsageSignalQueueTest, FullQueueEvictsOnlyUnprotectedLowerPriority) {
    struct Case {
        const char* name;
        P firstHalf, secondHalf;
        // How many entries at the front may not be evicted, as if they were being delivered.
        std::size_t protectedCount;
        P incoming;
        bool queued;
        int evicted;  // the element that made room, or -1
    };
    // In the second case 0 to 49 are protected, so 50 is the oldest product entry that can make
    // room. In the third the products are the protected ones and the rest are daily entries of
    // equal priority, so the newcomer is dropped.
    const Case cases[] = {
        {"product dropped when full", P::productInteraction, P::productInteraction, 50, P::productInteraction, false,
         -1},
        {"daily evicts oldest unprotected product", P::productInteraction, P::productInteraction, 50, P::dailyActivity,
         true, 50},
        {"daily dropped when unprotected are daily", P::productInteraction, P::dailyActivity, 50, P::dailyActivity,
         false, -1},
        {"daily evicts the first without delivery", P::productInteraction, P::productInteraction, 0, P::dailyActivity,
         true, 0},
        {"nothing unprotected", P::productInteraction, P::productInteraction, 100, P::dailyActivity, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedUsageSignalQueue<int> queue(100, 50);
        for (int i = 0; i < 100; ++i) queue.append(i, i < 50 ? c.firstHalf : c.secondHalf, 0);
        EXPECT_EQ(queue.append(1000, c.incoming, c.protectedCount), c.queued);
        // Holds whether the newcomer was accepted or not: an accepted one replaces exactly one
        // entry.
        EXPECT_EQ(queue.count(), 100u);
        const auto& entries = queue.entries();
        const bool stillThere =
            std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.element == c.evicted; });
        if (c.evicted >= 0) {
            EXPECT_FALSE(stillThere);
        }
        // An accepted element goes to the back, whichever entry made room for it.
        EXPECT_EQ(entries.back().element == 1000, c.queued);
    }
}

TEST(UsageSignalDeliveryPipelineTest, FiftyInFlightAreNeverEvicted) {
    Harness h;
    // A 503 calls for a retry, and the clock is not advanced here, so the first batch stays in
    // flight for the rest of the test.
    h.transport->script = [](std::size_t) { return ScriptedTransport::Reply{503, ""}; };
    h.fill(0, 50, P::productInteraction);
    h.pipeline.flush();
    h.queue.runPending();
    EXPECT_EQ(h.pipeline.inFlightSignalCount(), 50u);
    // Brings the queue to 100 entries. The 50 in flight keep their places at the front, so a daily
    // signal can replace only one of the later product signals.
    h.fill(50, 50, P::productInteraction);
    EXPECT_FALSE(h.pipeline.append(1000, P::productInteraction));
    EXPECT_TRUE(h.pipeline.append(1001, P::dailyActivity));
    const auto queued = h.queued();
    EXPECT_EQ(queued[0], 0);
    EXPECT_EQ(queued[49], 49);
    EXPECT_EQ(queued[50], 51);  // 50 made room
    EXPECT_EQ(queued.back(), 1001);
}

TEST(UsageSignalDeliveryPipelineTest, RetriesAfterJitteredDelaysThenDropsTheBatch) {
    for (const double jitter : {0.75, 1.25, 2.0}) {
        SCOPED_TRACE(jitter);
        Harness h;
        h.jitter = jitter;
        h.transport->script = [](std::size_t) { return ScriptedTransport::Reply{503, ""}; };
        h.fill(0, 3, P::productInteraction);
        h.pipeline.flush();
        // Enough for the longest run of waits: 1.25, 2.5 and 5 seconds make 8.75.
        h.queue.advance(seconds(20));
        // One first attempt and three retries.
        EXPECT_EQ(h.transport->requests.size(), 4u);
        // A jitter of 2.0 has to be cut to 1.25 by the pipeline; the two smaller values pass
        // unchanged.
        const double factor = std::min(jitter, 1.25);
        ASSERT_EQ(h.clock->sleeps.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // The base wait doubles from one second. With a jitter of 0.75 the waits are 750, 1500
            // and 3000 milliseconds.
            EXPECT_EQ(duration_cast<milliseconds>(h.clock->sleeps[i]).count(),
                      static_cast<long>(1000 * (1 << i) * factor));
        }
        EXPECT_TRUE(h.pipeline.queuedSignals().isEmpty());
        EXPECT_FALSE(h.pipeline.isDelivering());
    }
}

TEST(UsageSignalDeliveryPipelineTest, AnswersDecideBetweenRetryAndDrop) {
    struct Case {
        std::optional<long> status;
        std::string body;
        bool fails;
        std::size_t attempts;
    };
    // Four attempts mean the answer was retried to the end, which holds for 429, 502, 503 and a
    // thrown failure. One attempt means the batch left the queue at once, be it delivered or
    // refused; a 200 is not retried whatever its body. In the last row the transport throws, so
    // its status is not used.
    const Case cases[] = {
        {200, "1\n", false, 1}, {200, "0", false, 1}, {200, "", false, 1},          {429, "", false, 4},
        {502, "", false, 4},    {503, "", false, 4},  {500, "", false, 1},          {504, "", false, 1},
        {400, "", false, 1},    {413, "", false, 1},  {std::nullopt, "", false, 1}, {0, "", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or(-1));
        Harness h;
        h.transport->script = [&c](std::size_t) { return ScriptedTransport::Reply{c.status, c.body, c.fails}; };
        h.fill(0, 1, P::productInteraction);
        h.pipeline.flush();
        h.queue.advance(seconds(20));
        EXPECT_EQ(h.transport->requests.size(), c.attempts);
        EXPECT_TRUE(h.pipeline.queuedSignals().isEmpty());
    }
}

TEST(UsageSignalDeliveryPipelineTest, ClearDuringARetryWaitEndsTheDelivery) {
    Harness h;
    h.transport->script = [](std::size_t) { return ScriptedTransport::Reply{503, ""}; };
    h.fill(0, 3, P::productInteraction);
    h.pipeline.flush();
    // Halfway into the first wait, which lasts one second at the harness's jitter of 1.0.
    h.queue.advance(milliseconds(500));
    h.pipeline.clear();
    h.fill(10, 2, P::productInteraction);
    h.queue.advance(seconds(20));
    EXPECT_EQ(h.transport->requests.size(), 1u);
    // Elements appended after the clear must survive: the abandoned delivery may not remove
    // entries that now stand where its batch was.
    EXPECT_EQ(h.queued(), (std::vector<int>{10, 11}));
    EXPECT_FALSE(h.pipeline.isDelivering());
}

TEST(UsageSignalDeliveryPipelineTest, StoppingDuringARetryWaitDropsTheBatchAndStartsNoOther) {
    Harness h;
    h.transport->script = [](std::size_t) { return ScriptedTransport::Reply{503, ""}; };
    h.fill(0, 60, P::productInteraction);
    h.pipeline.flush();
    h.queue.advance(milliseconds(500));
    h.pipeline.setStopping(true);
    h.queue.advance(seconds(20));
    EXPECT_EQ(h.transport->requests.size(), 1u);
    // The 50 of the interrupted batch are gone and the other 10 remain, because no further batch
    // starts while stopping.
    EXPECT_EQ(h.queued().size(), 10u);
    EXPECT_FALSE(h.pipeline.isDelivering());
}

TEST(UsageSignalDeliveryPipelineTest, BatchesFollowEachOtherInQueueOrder) {
    Harness h;
    h.fill(0, 50, P::productInteraction);
    h.pipeline.flush();
    h.pipeline.flush();  // a delivery runs: nothing more
    // Appended while the first batch is under way. They go out as a second batch without another
    // flush, since 57 elements split into 50 and 7.
    h.fill(50, 7, P::productInteraction);
    h.queue.runUntilIdle();
    ASSERT_EQ(h.transport->requests.size(), 2u);
    EXPECT_TRUE(h.transport->requests[0].body.starts_with("0,1,2,"));
    EXPECT_TRUE(h.transport->requests[0].body.ends_with("48,49,"));
    EXPECT_EQ(h.transport->requests[1].body, "50,51,52,53,54,55,56,");
    EXPECT_TRUE(h.pipeline.queuedSignals().isEmpty());

    h.pipeline.flush();  // an empty queue starts nothing
    h.queue.runUntilIdle();
    EXPECT_EQ(h.transport->requests.size(), 2u);
}

TEST(UsageSignalDeliveryPipelineTest, BatchWithoutARequestIsDropped) {
    Harness h;
    h.buildsRequests = false;
    h.fill(0, 60, P::productInteraction);
    h.pipeline.flush();
    // The queue has not been run, so the drop happens within flush itself. It takes one batch of
    // 50 and leaves the other 10 in place.
    EXPECT_EQ(h.queued().size(), 10u);
    EXPECT_FALSE(h.pipeline.isDelivering());
}

TEST(UsageSignalDeliveryPipelineTest, DefaultJitterStaysWithinItsRange) {
    // The jitter is not fixed, so the range is checked over many draws; ASSERT ends the test at
    // the first one outside it.
    for (int i = 0; i < 1000; ++i) {
        const double jitter = defaultRetryJitter();
        ASSERT_GE(jitter, 0.75);
        ASSERT_LE(jitter, 1.25);
    }
}

}  // namespace
}  // namespace pelorix

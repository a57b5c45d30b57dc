/*
 * Exercises a stream that is awaited together with the feed that signals into it, for a reader
 * that falls behind and for a stream that is dropped.
 */
#include "Pelorix/calendar/EventChangeStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CalendarTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

// The closing false is recorded too, so a test sees the end as well as the signals before it.
// `stream` and `reads` must outlive the task.
platform::Task<void> readAll(EventChangeStream* stream, std::vector<bool>* reads) {
    for (;;) {
        bool signalled = co_await stream->next();
        reads->push_back(signalled);
        if (!signalled) {
            co_return;
        }
    }
}

struct EventChangeStreamTest : testing::Test {
    platform::ManualMainQueue queue;
};

TEST_F(EventChangeStreamTest, BuffersEverySignalForASlowReaderThenReportsTheEnd) {
    auto [stream, feed] = EventChangeStream::make();
    feed->signal();
    feed->signal();
    feed->signal();
    std::vector<bool> reads;
    platform::spawn(queue, readAll(&stream, &reads));
    queue.runUntilIdle();
    EXPECT_EQ(reads, (std::vector<bool>{true, true, true}));
    feed->signal();  // wakes the waiting reader
    queue.runUntilIdle();
    EXPECT_EQ(reads.size(), 4u);
    feed->finish();
    queue.runUntilIdle();
    EXPECT_EQ(reads, (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(EventChangeStreamTest, DroppingAStreamReleasesItsRegistrationOnceAndOthersKeepTheirs) {
    // Declared before the streams because their release callbacks refer to the counters; the
    // second callback can run as late as the destruction of the test's locals.
    int firstReleases = 0;
    int secondReleases = 0;
    auto first = EventChangeStream::make([&] { ++firstReleases; });
    auto second = EventChangeStream::make([&] { ++secondReleases; });
    {
        // The moved-from stream must not release anything, so the count rises just once, when
        // `moved` goes at the end of the block.
        EventChangeStream moved = std::move(first.first);
        EXPECT_EQ(firstReleases, 0);
    }
    EXPECT_EQ(firstReleases, 1);
    EXPECT_TRUE(first.second->isEnded());
    first.second->signal();  // a signal for a stream nobody reads is ignored
    second.second->signal();
    EXPECT_TRUE(runToEnd(queue, second.first.next()));
    EXPECT_EQ(secondReleases, 0);
}

}  // namespace

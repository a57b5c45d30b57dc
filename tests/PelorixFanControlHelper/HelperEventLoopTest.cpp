/*
 * Runs the event loop on the test's own thread, where run() blocks until posted work or a callback
 * calls stop(). One test feeds it from a second thread, the other through a signal that is already
 * pending when the loop starts.
 */
#include "PelorixFanControlHelper/HelperEventLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include <pthread.h>

namespace pelorix::helper {
namespace {

using namespace std::chrono_literals;

TEST(HelperEventLoopTest, RunsWorkPostedFromOtherThreadsInOrderAndStops) {
    std::vector<int> ran;
    HelperEventLoop loop(
        1h, [] {}, [] {});
    std::thread poster([&] {
        // The number is captured by value, since the work may run after the poster has moved on to
        // the next one.
        for (int i = 0; i < 100; ++i) loop.post([&ran, i] { ran.push_back(i); });
        loop.post([&] { loop.stop(); });
        loop.post([&] { ran.push_back(-1); });  // after the stop: never runs
    });
    loop.run();
    poster.join();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(HelperEventLoopTest, TerminationSignalArrivesThroughTheLoop) {
    // Has to come before pthread_kill: an unblocked SIGTERM would take its default action and end
    // the test process.
    HelperEventLoop::blockTerminationSignal();
    int terminations = 0;
    HelperEventLoop loop(
        1h, [] {},
        [&] {
            ++terminations;
            loop.stop();
        });
    // Directed at this thread, where it is blocked, so only the signalfd sees it.
    ASSERT_EQ(pthread_kill(pthread_self(), SIGTERM), 0);
    loop.run();
    EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace pelorix::helper

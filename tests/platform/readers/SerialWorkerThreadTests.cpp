/*
 * Submits six jobs to one worker and checks that they ran in submission order on another thread.
 * The last job fulfils a promise, and waiting for it puts the worker's writes to the vector before
 * the test's read.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/readers/SerialWorkerThread.h"

namespace pelorix::platform {
namespace {

TEST(SerialWorkerThread, RunsJobsOneAtATimeInOrderOffTheCaller) {
    std::vector<int> order;  // touched only by the worker until the last job signals
    std::promise<std::thread::id> done;
    {
        SerialWorkerThread worker("test-serial");
        for (int i = 0; i < 5; ++i) worker.submit([&order, i] { order.push_back(i); });
        worker.submit([&done] { done.set_value(std::this_thread::get_id()); });
        EXPECT_NE(done.get_future().get(), std::this_thread::get_id());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace pelorix::platform

#include "platform/qt/QtMainQueue.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Sleep.h"
#include "platform/TaskHandle.h"

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

const auto* const environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the event loop until `quit` is called; a generous guard ends a broken test instead of
// hanging it (no assertion depends on how long anything takes).
void runUntilQuit(QEventLoop& loop) {
    QTimer::singleShot(10s, &loop, [&loop] {
        ADD_FAILURE() << "event loop guard expired";
        loop.quit();
    });
    loop.exec();
}

TEST(QtMainQueueTest, PostsFromAnyThreadRunOnTheMainThreadInOrder) {
    QtMainQueue queue;
    QEventLoop loop;
    std::vector<std::string> ran;
    EXPECT_TRUE(queue.isCurrentThread());
    std::thread poster([&] {
        EXPECT_FALSE(queue.isCurrentThread());
        queue.post([&] { ran.push_back(queue.isCurrentThread() ? "first on main" : "first elsewhere"); });
        queue.post([&] {
            ran.push_back("second");
            loop.quit();
        });
    });
    poster.join();
    runUntilQuit(loop);
    EXPECT_EQ(ran, (std::vector<std::string>{"first on main", "second"}));
}

TEST(QtMainQueueTest, TimerNeverFiresBeforeItsDeadlineOnTheQueueClock) {
    VirtualClock clock;
    QtMainQueue queue(clock);
    QEventLoop loop;
    bool fired = false;
    queue.schedule(clock.now() + 1ms, [&] {
        fired = true;
        loop.quit();
    });
    // The real timer runs out long before this, but the queue's clock has not moved.
    QTimer::singleShot(30ms, &loop, [&] { loop.quit(); });
    loop.exec();
    EXPECT_FALSE(fired);
    clock.advance(1ms);
    runUntilQuit(loop);
    EXPECT_TRUE(fired);
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST(QtMainQueueTest, CancelledTimerNeverRuns) {
    QtMainQueue queue;
    QEventLoop loop;
    std::vector<std::string> ran;
    auto cancelled = queue.schedule(queue.clock().now(), [&] { ran.push_back("cancelled"); });
    queue.schedule(queue.clock().now() + 5ms, [&] {
        ran.push_back("kept");
        loop.quit();
    });
    queue.cancel(cancelled);
    queue.cancel(cancelled);
    runUntilQuit(loop);
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}

Task<void> napThenQuit(QEventLoop* loop, bool* woke) {
    co_await sleepFor(1ms);
    *woke = true;
    loop->quit();
}

TEST(QtMainQueueTest, DrivesTasks) {
    QtMainQueue queue;
    QEventLoop loop;
    bool woke = false;
    spawn(queue, napThenQuit(&loop, &woke));
    runUntilQuit(loop);
    EXPECT_TRUE(woke);
}

TEST(QtMainQueueTest, DestroyingTheQueueDropsPendingJobsAndTimersUnrun) {
    auto guard = std::make_shared<int>(0);
    bool ran = false;
    {
        QtMainQueue queue;
        queue.post([guard, &ran] { ran = true; });
        queue.schedule(queue.clock().now(), [guard, &ran] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(guard.use_count(), 1);
}

}  // namespace

#include "Pelorix/calendar/LazyCalendarStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "CalendarTestSupport.h"
#include "platform/Logger.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

// A store that answers at once and lets the test signal a change.
class ReadyStore final : public CalendarStore {
public:
    std::function<void()> observer;

    bool isReachable() override { return true; }
    platform::Task<bool> reach(std::stop_token) override { co_return true; }
    std::vector<StoreCalendar> calendars() override { return {{"cal-1", "Work", "Online", std::nullopt}}; }
    platform::Task<std::vector<StoreEvent>> events(DateInterval, std::vector<std::string> ids, std::stop_token) override {
        StoreEvent event;
        event.calendarID = ids.empty() ? "" : ids.front();
        co_return std::vector<StoreEvent>{event};
    }
    platform::Task<std::vector<StoreEvent>> eventsWithUID(std::string calendarID, std::string uid,
                                                          std::stop_token) override {
        StoreEvent event;
        event.calendarID = calendarID;
        event.uid = uid;
        co_return std::vector<StoreEvent>{event};
    }
    std::shared_ptr<void> observeChanges(std::function<void()> onChange) override {
        observer = std::move(onChange);
        return std::shared_ptr<void>(nullptr, [this](void*) { observer = nullptr; });
    }
};

struct LazyCalendarStoreTest : testing::Test {
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::shared_ptr<platform::RecordingLogger> logger = std::make_shared<platform::RecordingLogger>();
    std::shared_ptr<ReadyStore> inner = std::make_shared<ReadyStore>();
    std::atomic<int> loads = 0;

    std::shared_ptr<LazyCalendarStore> lazyStore(LazyCalendarStore::Loader load) {
        return std::make_shared<LazyCalendarStore>(std::move(load), queue, workers, logger);
    }
    std::shared_ptr<LazyCalendarStore> loadingInner() {
        return lazyStore([this]() -> std::variant<LazyCalendarStore::Maker, std::string> {
            ++loads;
            return [this] { return std::static_pointer_cast<CalendarStore>(inner); };
        });
    }
    // Lets the worker finish loading and the main thread take the result.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            workers.waitUntilIdle();
            queue.runUntilIdle();
        }
    }
};

TEST_F(LazyCalendarStoreTest, LoadsOnceOnTheFirstReadAndHandsOnEarlierObservers) {
    auto store = loadingInner();
    int changes = 0;
    std::shared_ptr<void> observation = store->observeChanges([&] { ++changes; });
    EXPECT_TRUE(store->isReachable()) << "not known to be out of reach before it was tried";
    EXPECT_TRUE(store->calendars().empty());
    settle();
    EXPECT_EQ(loads, 0) << "asking whether it is reachable, listing and observing load nothing";

    // Two reads wait for one load; cancelling the read that started it does not stop the load.
    std::optional<bool> reachedByFirst;
    std::optional<std::vector<StoreEvent>> events;
    platform::TaskHandle first = platform::spawn(queue, storeResult(store->reach({}), &reachedByFirst));
    platform::TaskHandle second =
        platform::spawn(queue, storeResult(store->events(span(0, 60), {"cal-1"}, {}), &events));
    queue.runUntilIdle();
    first.cancel();
    settle();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(reachedByFirst);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ(events->front().calendarID, "cal-1");
    EXPECT_EQ(store->calendars().size(), 1u);
    EXPECT_EQ(runToEnd(queue, store->eventsWithUID("cal-1", "uid-1", {})).front().uid, "uid-1");
    EXPECT_TRUE(runToEnd(queue, store->reach({})));
    EXPECT_EQ(loads, 1);

    ASSERT_TRUE(inner->observer) << "the observer registered before loading follows the loaded store";
    inner->observer();
    EXPECT_EQ(changes, 1);
    observation.reset();
    inner->observer();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(logger->entries().empty());
}

TEST_F(LazyCalendarStoreTest, AStoreThatCannotBeLoadedIsOutOfReachAndSaysWhy) {
    struct Case {
        const char* name;
        LazyCalendarStore::Loader load;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"module missing", [] { return std::variant<LazyCalendarStore::Maker, std::string>("no libx.so in /a"); },
         "no libx.so in /a"},
        {"loader throws", []() -> std::variant<LazyCalendarStore::Maker, std::string> { throw std::runtime_error("bad ELF"); },
         "bad ELF"},
        {"no store made",
         [] { return std::variant<LazyCalendarStore::Maker, std::string>(LazyCalendarStore::Maker([] { return nullptr; })); },
         "it could not be made"},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        logger = std::make_shared<platform::RecordingLogger>();
        auto store = lazyStore(tried.load);
        std::optional<bool> reached;
        platform::spawn(queue, storeResult(store->reach({}), &reached));
        settle();
        ASSERT_TRUE(reached);
        EXPECT_FALSE(*reached);
        EXPECT_FALSE(store->isReachable());
        EXPECT_TRUE(runToEnd(queue, store->events(span(0, 60), {"cal-1"}, {})).empty());
        EXPECT_TRUE(runToEnd(queue, store->eventsWithUID("cal-1", "uid", {})).empty());
        EXPECT_TRUE(store->calendars().empty());
        const auto entries = logger->entries();
        ASSERT_EQ(entries.size(), 1u) << "logged once, not on every read";
        EXPECT_EQ(entries.front().level, platform::LogLevel::error);
        EXPECT_NE(entries.front().message.find(tried.reason), std::string::npos) << entries.front().message;
    }
}

}  // namespace

#include "Pelorix/calendar/EventSnapshotDelivery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CalendarTestSupport.h"
#include "platform/ManualMainQueue.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

using Reports = std::vector<EventSnapshotDisposition>;

struct Recorder {
    Reports reports;
    EventSnapshotDelivery::Finish callback() {
        return [this](EventSnapshotDisposition disposition) { reports.push_back(disposition); };
    }
};

TEST(EventSnapshotDeliveryTest, ReportsTheFirstFinishOnlyWhateverFollows) {
    struct Case {
        std::string steps;  // p = present, d = discard, x = drop the delivery
        Reports expected;
    };
    const std::vector<Case> cases = {
        {"pp", {EventSnapshotDisposition::presented}},
        {"pd", {EventSnapshotDisposition::presented}},
        {"dp", {EventSnapshotDisposition::discarded}},
        {"dd", {EventSnapshotDisposition::discarded}},
        {"x", {EventSnapshotDisposition::discarded}},
        {"px", {EventSnapshotDisposition::presented}},
        {"dx", {EventSnapshotDisposition::discarded}},
    };
    const EventSnapshot snapshot{{eventBetween("e1", 0, 60)}, {calendarNamed("c1")}};
    for (const Case& c : cases) {
        Recorder recorder;
        auto delivery = std::make_unique<EventSnapshotDelivery>(snapshot, recorder.callback());
        for (char step : c.steps) {
            if (step == 'p') {
                EXPECT_EQ(delivery->present(), snapshot) << c.steps;
            } else if (step == 'd') {
                delivery->discard();
            } else {
                delivery.reset();
            }
        }
        EXPECT_EQ(recorder.reports, c.expected) << c.steps;
    }
}

TEST(EventSnapshotDeliveryTest, WithoutCallbackPresentingAndDroppingStillWork) {
    EventSnapshotDelivery delivery(EventSnapshot{{eventBetween("e1", 0, 60)}, {}});
    EXPECT_EQ(delivery.present().events.size(), 1u);
    delivery.discard();
}

TEST(EventSnapshotDeliveryTest, DroppedOnAnotherThreadReportsDiscardedOnTheMainThread) {
    platform::ManualMainQueue queue;
    std::vector<bool> onMainThread;
    auto delivery = std::make_unique<EventSnapshotDelivery>(
        EventSnapshot{}, [&](EventSnapshotDisposition disposition) {
            EXPECT_EQ(disposition, EventSnapshotDisposition::discarded);
            onMainThread.push_back(queue.isCurrentThread());
        },
        &queue);
    std::thread elsewhere([delivery = std::move(delivery)]() mutable { delivery.reset(); });
    elsewhere.join();
    EXPECT_TRUE(onMainThread.empty());
    queue.runPending();
    EXPECT_EQ(onMainThread, (std::vector<bool>{true}));
}

}  // namespace

/*
 * Takes one model, built without a helper, through known, unavailable, asleep and unsupported
 * states, and checks after each step what it kept and what it dropped. The steps build on each
 * other, so their order matters.
 */
#include <gtest/gtest.h>

#include "tests/Pelorix/fan-engine/FanEngineTestSupport.h"
#include "tests/Pelorix/sensors/PackageCoreAndDriveMachine.h"

// The catalog side of the sensors coordinator: rows, history, the hottest trend and the popover
// height across the states a sampling run publishes.

namespace pelorix::testing {
namespace {

TEST(SensorsCatalogTest, CatalogHistoryAndTrend) {
    EngineHarness h(false);
    h.now = 5000;
    int changes = 0;
    auto subscription = h.model->subscribeChanges([&] { ++changes; });
    EXPECT_TRUE(h.model->hottestTemperatureSummary().collecting);

    h.model->publish(SensorsState::known(packageCoreAndDriveMachine(5000)));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(h.model->observedFans().size(), 1u);
    ASSERT_NE(findMeasurement(h.model->sensorMeasurements(), "summary:temperature:cpu"), nullptr);
    auto trend = h.model->hottestTemperatureSummary();
    EXPECT_EQ(trend.liveReading(), 60);
    EXPECT_FALSE(trend.collecting);

    // The clock moves along with the sample time. The history then holds two points, from 5000 and
    // 8000.
    h.now = 8000;
    h.model->publish(SensorsState::known(packageCoreAndDriveMachine(8000)));
    EXPECT_EQ(h.model->sensorHistories().points("summary:temperature:hottest").size(), 2u);

    h.model->publish(SensorsState::unavailable());
    EXPECT_FALSE(h.model->sensorMeasurements().empty()) << "unavailable keeps the last rows";
    // Sleep empties the history, so the trend is back to collecting.
    h.model->systemWillSleep();
    EXPECT_TRUE(h.model->sensorHistories().isEmpty());
    EXPECT_TRUE(h.model->hottestTemperatureSummary().collecting);
    h.model->publish(SensorsState::unsupported());
    // Unlike unavailable, unsupported clears the rows and the fans.
    EXPECT_TRUE(h.model->sensorMeasurements().empty());
    EXPECT_TRUE(h.model->observedFans().empty());

    // With no rows and a room of 0 the height is still 132.
    EXPECT_EQ(h.model->popoverContentSize(0).height, 132);
    h.model->publish(SensorsState::known(packageCoreAndDriveMachine(9000)));
    EXPECT_EQ(h.model->popoverContentSize(250).height, 250) << "limited by the room on screen";
    h.queue.runUntilIdle();
}

}  // namespace
}  // namespace pelorix::testing

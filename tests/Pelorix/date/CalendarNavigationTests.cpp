/*
 * Exercises two pieces behind the calendar popover on their own: the runner that keeps one refresh
 * task at a time, and the action that applies a day selection and records it. The runner tests
 * queue small coroutines that write numbers to a log, so the log shows which bodies ran and how
 * far. The action test drives a real view model and reads the recorded signals afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Pelorix/date/CalendarArithmetic.h"
#include "Pelorix/date/CalendarNavigationAction.h"
#include "Pelorix/date/CalendarPopoverRefreshTaskRunner.h"
#include "Pelorix/date/CalendarViewModel.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;

// The log is held by raw pointer, so it must outlive the task.
platform::Task<void> record(std::vector<int>* log, int value) {
    log->push_back(value);
    co_return;
}

// Leaves value at the start and value * 10 after the wait, so a missing second number shows that
// the task ended during its sleep.
platform::Task<void> sleepThenRecord(std::vector<int>* log, int value) {
    log->push_back(value);
    co_await platform::sleepFor(1s);
    log->push_back(value * 10);
}

TEST(CalendarPopoverRefreshTaskRunner, ANewRunCancelsTheOneBefore) {
    platform::ManualMainQueue queue;
    CalendarPopoverRefreshTaskRunner runner(queue);
    std::vector<int> log;

    // The first had not begun: it never runs.
    runner.run(record(&log, 1));
    // The handle is taken now because the next run replaces the runner's current task.
    const auto first = runner.task();
    runner.run(record(&log, 2));
    queue.runUntilIdle();
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_TRUE(first.isCancelled());

    // After the previous one finished, cancelling it changes nothing and the next one runs.
    runner.run(record(&log, 3));
    queue.runUntilIdle();
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
    EXPECT_TRUE(runner.task().isDone());

    // A running one is only marked; its own waits end it.
    runner.run(sleepThenRecord(&log, 4));
    // Lets task 4 log its first number and reach its sleep before task 5 replaces it.
    queue.runUntilIdle();
    runner.run(record(&log, 5));
    // Two seconds outlast the one-second sleep, so a 40 would be in the log by now if task 4 had
    // gone on.
    queue.advance(2s);
    EXPECT_EQ(log, (std::vector<int>{2, 3, 4, 5}));

    runner.run(record(&log, 6));
    runner.cancel();
    queue.runUntilIdle();
    EXPECT_FALSE(runner.task());
    EXPECT_EQ(log.back(), 5);
}

CalendarInstant at(int year, int month, int day, int hour = 0) {
    CalendarArithmetic arithmetic(CalendarSettings{"gregorian", "Europe/Berlin", 1});
    return *arithmetic.startOfDay(DayComponents{1, year, month, day}) + std::chrono::hours(hour);
}

TEST(CalendarNavigationAction, RecordsOnlyARealSelectionWithItsRelationToToday) {
    auto telemetry = std::make_shared<testing::RecordingProductTelemetry>();
    CalendarNavigationAction action(telemetry);
    CalendarViewModel model(at(2025, 1, 31, 10), CalendarSettings{"gregorian", "Europe/Berlin", 1}, {"en_US"}, {});

    // Another hour of the day already selected is no selection: it returns false and records
    // nothing.
    EXPECT_FALSE(action.select(at(2025, 1, 31, 18), model));
    EXPECT_TRUE(telemetry->signals.empty());

    EXPECT_TRUE(action.select(at(2025, 1, 30, 9), model));
    // A day of the next month from the trailing grid days: the displayed month stays.
    EXPECT_TRUE(action.select(at(2025, 2, 1, 9), model));
    EXPECT_EQ(model.displayedMonth(), at(2025, 1, 1));
    EXPECT_FALSE(action.select(at(2025, 2, 1, 20), model));
    // The relation is measured against today, 31 January, and not against the previous selection,
    // so coming back from 1 February counts as today.
    EXPECT_TRUE(action.select(at(2025, 1, 31, 9), model));
    EXPECT_TRUE(model.selectedDayFollowsToday());

    const std::vector<ProductUsageSignal> expected{
        ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::selectDay(CalendarDayRelation::past)),
        ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::selectDay(CalendarDayRelation::future)),
        ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::selectDay(CalendarDayRelation::today)),
    };
    EXPECT_EQ(telemetry->signals, expected);
}

}  // namespace
}  // namespace pelorix

/*
 * Drives the whole popover model over a manual queue, a scripted provider and recording doubles. A
 * typical test lets the popover appear, which leaves fetch 0 waiting, then acts on the model, ends
 * chosen fetches by index and runs the queue so that the results arrive. Model calls and
 * notifications only queue work, so the fetch count is read after the queue has run. Fetches a
 * test leaves open are ended when the bench is destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Pelorix/calendar/CalendarActions.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"
#include "tests/Pelorix/date/CalendarPopoverTestDoubles.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Each test gets a new bench, so fetch indexes and recorded signals start from nothing. The
// leading :: is needed because testing inside this namespace also names pelorix::testing.
class CalendarPopoverModelTest : public ::testing::Test, public CalendarPopoverBench {};

using Outcome = ScriptedEventProvider::Fetch::Outcome;

TEST_F(CalendarPopoverModelTest, AppearingLoadsTheShownStateAndPresentsTheResult) {
    // Set before the popover appears, so the value has to be read at appearing and not arrive as a
    // change.
    preferences->hiddenCalendarIDs.set({"home"});
    auto model = appeared();
    ASSERT_EQ(provider->fetches.size(), 1u);
    EXPECT_EQ(provider->fetches[0]->intervals,
              model->viewModel().eventRefreshRequest(true, TomorrowEventDisplayMode::firstTwo).intervals);
    EXPECT_EQ(model->viewModel().hiddenCalendarIDs, (std::set<std::string>{"home"}));

    provider->finish(0, {{meeting("Stand-up", at(2025, 1, 7, 9))}, {work}});
    queue.runUntilIdle();
    EXPECT_EQ(provider->fetches[0]->disposition, EventSnapshotDisposition::presented);
    EXPECT_EQ(model->agendaPresentation().dayAgenda.timedEvents.at(0).title, "Stand-up");
    // The preference values present at appearing start nothing more.
    EXPECT_EQ(provider->fetches.size(), 1u);
}

TEST_F(CalendarPopoverModelTest, OnlyTheLatestLoadIsShownAndEveryDeliveryIsReportedOnce) {
    auto model = appeared();
    model->showAdjacentMonth(+1);
    // Both steps are queued before the queue runs, so together they add one fetch, index 1. The
    // step back then adds index 2, which is the load for February.
    model->showAdjacentMonth(+1);  // the refresh before it had not begun: it never fetches
    queue.runUntilIdle();
    ASSERT_EQ(provider->fetches.size(), 2u);
    model->showAdjacentMonth(-1);
    queue.runUntilIdle();
    ASSERT_EQ(provider->fetches.size(), 3u);

    // Late results of superseded loads, a cancelled one among them, are discarded.
    provider->finish(2, {{meeting("Current", at(2025, 2, 3, 9))}, {work}});
    // Fetch 2 has already been ended by now, so these older results come last and would overwrite
    // "Current" if arrival order decided.
    provider->finish(0, {{meeting("Stale", at(2025, 1, 7, 9))}, {work}});
    provider->finish(1, {{meeting("Cancelled", at(2025, 1, 7, 9))}, {work}});
    queue.runUntilIdle();
    EXPECT_EQ(provider->fetches[0]->disposition, EventSnapshotDisposition::discarded);
    EXPECT_EQ(provider->fetches[1]->disposition, EventSnapshotDisposition::discarded);
    EXPECT_EQ(provider->fetches[2]->disposition, EventSnapshotDisposition::presented);
    EXPECT_EQ(model->viewModel().storedEvents().at(0).title, "Current");
    // One signal for each month step, including the one whose refresh never fetched.
    EXPECT_EQ(telemetry->signals.size(), 3u);
}

TEST_F(CalendarPopoverModelTest, ClosingMakesARunningLoadStale) {
    auto model = appeared();
    model->handleDisappear();
    provider->finish(0, {{meeting("Late", at(2025, 1, 7, 9))}, {work}});
    queue.runUntilIdle();
    EXPECT_EQ(provider->fetches[0]->disposition, EventSnapshotDisposition::discarded);
    EXPECT_TRUE(model->viewModel().storedEvents().empty());

    // Released while a load runs: the delivery is still reported.
    auto released = appeared();
    // The waiting fetch coroutine and its delivery do not depend on the test's model pointer. The
    // provider is shared by both popovers, so this one's fetch has index 1.
    released.reset();
    provider->finish(1, {{meeting("Orphan", at(2025, 1, 7, 9))}, {work}});
    queue.runUntilIdle();
    EXPECT_EQ(provider->fetches[1]->disposition, EventSnapshotDisposition::discarded);
}

TEST_F(CalendarPopoverModelTest, FailuresTurnIntoGuidanceOrAMessage) {
    auto model = appeared();
    provider->finish(0, {{meeting("Kept", at(2025, 1, 7, 9))}, {work}});
    queue.runUntilIdle();

    // Each refresh needs a queue run before its fetch exists; failing index 1 any sooner would
    // throw from at().
    model->requestEventRefresh();
    queue.runUntilIdle();
    provider->fail(1, Outcome::failed);
    queue.runUntilIdle();
    EXPECT_EQ(model->eventLoadMessage(), "Events could not be loaded.");
    EXPECT_EQ(model->viewModel().storedEvents().size(), 1u);  // the grid keeps its dots

    model->requestEventRefresh();
    queue.runUntilIdle();
    provider->fail(2, Outcome::denied);
    queue.runUntilIdle();
    // Denied access replaces the earlier message with guidance and drops the stored events,
    // whereas an ordinary failure keeps them.
    EXPECT_FALSE(model->eventLoadMessage());
    EXPECT_TRUE(model->viewModel().storedEvents().empty());
    EXPECT_EQ(model->agendaPresentation().dayAgenda.guidance->title, "Calendar access needed");

    // A stale failure is ignored entirely.
    model->requestEventRefresh();
    queue.runUntilIdle();
    // This refresh makes fetch 3 stale while it is still waiting. Its failure must therefore not
    // bring the message back.
    model->requestEventRefresh();
    queue.runUntilIdle();
    provider->fail(3, Outcome::failed);
    queue.runUntilIdle();
    EXPECT_FALSE(model->eventLoadMessage());
}

TEST_F(CalendarPopoverModelTest, MidnightMovesAFollowingSelectionAndReloads) {
    auto model = appeared();
    // The wall clock moves first because the notification carries no time: the model has to read
    // the new day, 8 January, from the clock.
    queue.virtualClock().setWall(at(2025, 1, 8, 0, 1));
    timeNotifier.simulate(platform::SystemTimeChange::dayChanged);
    queue.runUntilIdle();
    EXPECT_EQ(model->viewModel().selectedDay(), at(2025, 1, 8));
    // The first fetch is still waiting here; the day change adds a second one without needing the
    // first to end.
    EXPECT_EQ(provider->fetches.size(), 2u);

    model->handleDisappear();
    timeNotifier.simulate(platform::SystemTimeChange::clockChanged);
    queue.runUntilIdle();
    EXPECT_EQ(provider->fetches.size(), 2u);
}

TEST_F(CalendarPopoverModelTest, ABurstOfStoreChangesLoadsOnce) {
    auto model = appeared();
    // All five signals come before the queue runs, so they fold into one reload: one fetch from
    // appearing plus one makes two.
    for (int change = 0; change < 5; ++change) provider->signalChange();
    queue.runUntilIdle();
    EXPECT_EQ(provider->fetches.size(), 2u);
}

TEST_F(CalendarPopoverModelTest, PreferenceChangesAfterAppearingReload) {
    auto model = appeared();
    preferences->showsTomorrowEvents.set(false);
    queue.runUntilIdle();
    ASSERT_EQ(provider->fetches.size(), 2u);
    // The request is rebuilt with false in place of the default true, so the reload has to use the
    // changed preference for its intervals.
    EXPECT_EQ(provider->fetches[1]->intervals,
              model->viewModel().eventRefreshRequest(false, TomorrowEventDisplayMode::firstTwo).intervals);
    preferences->hiddenCalendarIDs.set({"work"});
    queue.runUntilIdle();
    EXPECT_EQ(model->viewModel().hiddenCalendarIDs, (std::set<std::string>{"work"}));
    EXPECT_EQ(provider->fetches.size(), 3u);
}

TEST_F(CalendarPopoverModelTest, WorldClocksTurnOverAtTheMinute) {
    auto model = appeared();
    // With no world clocks there is nothing to update, so no timer loop runs until one is added.
    EXPECT_FALSE(model->isRunningWorldClockUpdates());

    queue.virtualClock().setWall(at(2025, 1, 7, 10, 0) + 59s + 999600us);  // 0.4 ms before the minute ends
    preferences->addWorldClock(testing::tokyo());
    queue.runUntilIdle();
    ASSERT_TRUE(model->isRunningWorldClockUpdates());
    EXPECT_EQ(model->worldClockInstant(), at(2025, 1, 7, 10, 0) + 59s + 999600us);
    // The remaining 0.4 ms is raised to 1 ms, so the clock wakes at 10:01:00.0006, which is the
    // 600us in the expectation. A wait rounded down to zero could wake again within the same
    // minute.
    queue.advance(1ms);  // the wait is at least one millisecond
    EXPECT_EQ(model->worldClockInstant(), at(2025, 1, 7, 10, 1) + 600us);
    const auto before = model->worldClockInstant();
    // This brings the time to 10:01:59.0006, still inside the minute, so the shown instant must
    // stay. The next second crosses into 10:02 and must change it.
    queue.advance(59s);
    EXPECT_EQ(model->worldClockInstant(), before);
    queue.advance(1s);
    EXPECT_GT(model->worldClockInstant(), before);
    EXPECT_EQ(model->worldClockPresentations().size(), 1u);

    // Removing the last clock has to stop the updates again.
    preferences->removeWorldClock(preferences->worldClocks.value().at(0).id);
    queue.runUntilIdle();
    EXPECT_FALSE(model->isRunningWorldClockUpdates());
}

TEST_F(CalendarPopoverModelTest, HeaderNavigationRecordsAndLoadsOnlyWhenSomethingMoved) {
    auto model = appeared();
    // Today is already selected and its month shown, so this changes nothing and must neither
    // record nor load.
    model->showToday();
    queue.runUntilIdle();
    EXPECT_TRUE(telemetry->signals.empty());
    EXPECT_EQ(provider->fetches.size(), 1u);

    model->showAdjacentMonth(-1);
    model->selectDay(at(2025, 1, 2));
    // The same day at 15:00, so it adds no signal. That is why four calls after the first check
    // give three signals.
    model->selectDay(at(2025, 1, 2, 15));
    model->showToday();
    queue.runUntilIdle();
    const std::vector<ProductUsageSignal> expected{
        ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::previousMonth()),
        ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::selectDay(CalendarDayRelation::past)),
        ProductUsageSignal::calendarNavigationUsed(CalendarNavigationUsage::today()),
    };
    EXPECT_EQ(telemetry->signals, expected);
    EXPECT_EQ(model->viewModel().displayedMonth(), at(2025, 1, 1));
}

TEST_F(CalendarPopoverModelTest, OpenCalendarShowsTheSelectedDayThenRecordsAndCloses) {
    auto model = appeared();
    model->selectDay(at(2025, 1, 3));
    model->openCalendarAtSelectedDay();
    // The queue has not run yet, so the opening task must hold what it needs by itself once the
    // model pointer is gone.
    model.reset();  // closing the popover does not stop it
    queue.runUntilIdle();
    EXPECT_EQ(revealer->opened, (std::vector<CalendarInstant>{at(2025, 1, 3)}));
    EXPECT_EQ(telemetry->signals.back(), ProductUsageSignal::calendarActionFinished(CalendarActionUsage::openCalendar()));
    EXPECT_EQ(closes, 1);
}

TEST_F(CalendarPopoverModelTest, GuidanceOpensTheFirstPanelThatOpens) {
    auto model = appeared();
    model->openSystemSettingsDestination(SystemSettingsDestination::internetAccounts);
    // The bench's opener accepts every panel, so the model must stop after the first candidate. A
    // destination without candidates must open nothing.
    EXPECT_EQ(openedPanels, candidatePanels(SystemSettingsDestination::internetAccounts).empty()
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{candidatePanels(SystemSettingsDestination::internetAccounts)[0]});
}

}  // namespace
}  // namespace pelorix

/*
 * Drives the real event provider against an in-memory store and a recording automation, on a queue
 * the test runs by hand. A fetch goes from the provider to the store's reach and reads, and comes
 * back as a snapshot delivery that a test may present; a reveal takes an event identifier from
 * such a snapshot and ends as a target in the automation. Store answers can be held back, which
 * lets the tests look at a fetch that is superseded, or whose provider is destroyed, while its
 * read is pending.
 */
#include "Pelorix/calendar/CalendarStoreEventProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CalendarTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "platform/Reply.h"
#include "platform/TaskHandle.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

constexpr int hour = 60;
constexpr int day = 24 * hour;

// A store in memory. Its reads answer at once unless `holdReads` is set: then each read waits
// until the test answers it, and what it was asked to stop on is kept for the test to look at.
class FakeStore final : public CalendarStore {
public:
    // `task` is the cancellation of the task running the read, and `caller` is the token the
    // provider passed in. They are kept apart because cancelling a fetch is checked on the first
    // and destroying the provider on the second.
    struct HeldRead {
        std::vector<StoreEvent> answer;
        platform::ReplySender<std::vector<StoreEvent>> sender;
        std::stop_token task;
        std::stop_token caller;
    };

    bool reachable = true;
    // Empty until a held `reach` has been entered, so a test can use it to see that the provider
    // is really waiting.
    std::optional<platform::ReplySender<bool>> pendingReach;
    bool holdReach = false;
    bool holdReads = false;
    std::vector<HeldRead> held;
    std::vector<StoreCalendar> storeCalendars{{"cal-1", "Work", "Online", EventColor{1, 0, 0, 1}},
                                              {"cal-2", "Home", "", std::nullopt}};
    std::vector<StoreEvent> storeEvents;
    int queries = 0;
    // Slots are set to null on release and not erased, so the index held by a later registration
    // stays right.
    std::vector<std::function<void()>> observers;

    bool isReachable() override { return reachable; }
    platform::Task<bool> reach(std::stop_token) override {
        if (!holdReach) co_return reachable;
        platform::ReplyPair<bool> pair = platform::makeReply<bool>();
        // The sender is stored before the wait begins; once this coroutine is suspended, it is the
        // only way to answer it.
        pendingReach.emplace(std::move(pair.sender));
        co_return co_await pair.reply;
    }
    std::vector<StoreCalendar> calendars() override { return storeCalendars; }
    // The arguments are taken by value because the coroutine may stay suspended long after the
    // caller's own objects are gone.
    platform::Task<std::vector<StoreEvent>> events(DateInterval interval, std::vector<std::string> ids,
                                                   std::stop_token stop) override {
        ++queries;
        std::vector<StoreEvent> found;
        for (const StoreEvent& event : storeEvents) {
            // Records lacking a calendar, a start or an end are let through, which leaves dropping
            // them to the provider.
            bool inCalendar = !event.calendarID || std::find(ids.begin(), ids.end(), *event.calendarID) != ids.end();
            bool overlapping = !event.startDate || !event.endDate || overlaps(*event.startDate, *event.endDate, interval);
            if (inCalendar && overlapping) {
                found.push_back(event);
            }
        }
        co_return co_await answer(std::move(found), stop);
    }
    // Time plays no part here: two events with one uid in the same calendar both come back
    // whatever their dates, which the reveal test needs for its ambiguous case.
    platform::Task<std::vector<StoreEvent>> eventsWithUID(std::string calendarID, std::string uid,
                                                          std::stop_token stop) override {
        std::vector<StoreEvent> found;
        for (const StoreEvent& event : storeEvents) {
            if (event.calendarID == calendarID && event.uid == uid) {
                found.push_back(event);
            }
        }
        co_return co_await answer(std::move(found), stop);
    }
    void answerHeldReads() {
        // The list is moved out before the first answer goes off. Should an answered read lead to
        // a new one, that read lands in the emptied `held` and waits for the next call, while the
        // loop walks a vector that does not change.
        std::vector<HeldRead> reads = std::move(held);
        for (HeldRead& read : reads) read.sender.send(std::move(read.answer));
    }
    std::shared_ptr<void> observeChanges(std::function<void()> onChange) override {
        observers.push_back(std::move(onChange));
        std::size_t index = observers.size() - 1;
        // The pointer is null, but the deleter still runs when the last copy goes, so the token
        // serves purely as a release hook. It captures `this`, so the store has to outlive its
        // registrations. An index is used because a later `push_back` may move the elements.
        return std::shared_ptr<void>(nullptr, [this, index](void*) { observers[index] = nullptr; });
    }
    void change() {
        for (auto& observer : observers) {
            // A released slot is an empty function, and calling one would throw.
            if (observer) observer();
        }
    }
    std::size_t liveObservers() const {
        return std::count_if(observers.begin(), observers.end(), [](const auto& o) { return bool(o); });
    }

private:
    platform::Task<std::vector<StoreEvent>> answer(std::vector<StoreEvent> found, std::stop_token stop) {
        if (!holdReads) co_return found;
        platform::ReplyPair<std::vector<StoreEvent>> pair = platform::makeReply<std::vector<StoreEvent>>();
        std::stop_token task = co_await platform::currentCancellation();
        // The read is put into `held` before the reply is awaited, so a test that finds the queue
        // idle can already see it and answer it. The answer was matched when the store was asked;
        // later edits to `storeEvents` do not change it.
        held.push_back({std::move(found), std::move(pair.sender), task, stop});
        co_return co_await pair.reply;
    }
};

StoreEvent storeEvent(std::string uid, int from, int to, std::string calendar = "cal-1") {
    StoreEvent event;
    event.calendarID = std::move(calendar);
    // Copied and not moved, because the title is built from `uid` afterwards.
    event.uid = uid;
    event.title = "Event " + uid;
    event.startDate = at(from);
    event.endDate = at(to);
    return event;
}

// The outcome is a constant, even for an agenda day, so tests judge a reveal by the recorded
// target and not by what it returns.
class RecordingAutomation final : public CalendarAutomating {
public:
    std::vector<CalendarRevealTarget> revealed;
    std::vector<CalendarInstant> opened;
    platform::Task<void> openCalendar(CalendarInstant at) override {
        opened.push_back(at);
        co_return;
    }
    platform::Task<EventRevealOutcome> reveal(CalendarRevealTarget target) override {
        revealed.push_back(target);
        co_return EventRevealOutcome::eventRevealed;
    }
};

struct CalendarStoreEventProviderTest : testing::Test {
    platform::ManualMainQueue queue;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<RecordingAutomation> automation = std::make_shared<RecordingAutomation>();
    // Has to follow the members above, since members are initialised in the order of declaration
    // and this one takes copies of them.
    CalendarStoreEventProvider provider{{store, std::make_shared<FixedOffsetCalendarDays>(), automation, &queue}};

    std::vector<std::string> titles(const EventSnapshot& snapshot) {
        std::vector<std::string> result;
        for (const Event& event : snapshot.events) result.push_back(event.title);
        return result;
    }
    // An error thrown by the fetch comes out of this call through `runToEnd`.
    std::unique_ptr<EventSnapshotDelivery> fetch(std::vector<DateInterval> intervals) {
        return runToEnd(queue, provider.fetchSnapshot(std::move(intervals)));
    }
};

TEST_F(CalendarStoreEventProviderTest, ListsEachEventOnceSkipsEmptyIntervalsAndLeavesOutIncompleteRecords) {
    StoreEvent noCalendar = storeEvent("x", 0, hour);
    noCalendar.calendarID.reset();
    StoreEvent noStart = storeEvent("y", 0, hour);
    noStart.startDate.reset();
    StoreEvent noEnd = storeEvent("z", 0, hour);
    noEnd.endDate.reset();
    StoreEvent untitled = storeEvent("u", 3 * hour, 4 * hour, "cal-2");
    untitled.title = "";
    store->storeEvents = {storeEvent("a", 0, hour), storeEvent("crossing", hour + 30, 2 * hour + 30), noCalendar,
                          noStart, noEnd, untitled};
    // In minutes the intervals are 0-120, 120-300 and 300-300. The crossing event runs 90-150, so
    // both reads return it, yet it is listed once. The three incomplete records also come back
    // from the store and are dropped by the provider.
    auto delivery = fetch({span(0, 2 * hour), span(2 * hour, 5 * hour), span(5 * hour, 5 * hour)});
    EXPECT_EQ(titles(delivery->snapshot()), (std::vector<std::string>{"Event a", "Event crossing", "Untitled"}));
    EXPECT_EQ(store->queries, 2) << "the empty interval asks the store nothing";
    const auto& calendars = delivery->snapshot().connectedCalendars;
    ASSERT_EQ(calendars.size(), 2u);
    EXPECT_EQ(calendars[0].color, (EventColor{1, 0, 0, 1}));
    EXPECT_EQ(calendars[1].color, CalendarStoreEventProvider::fallbackColor);
    // The event carries its calendar as the snapshot lists it, with the fallback colour already
    // filled in.
    EXPECT_EQ(delivery->snapshot().events[2].connectedCalendar, calendars[1]);
}

TEST_F(CalendarStoreEventProviderTest, IdentifiersStayTheSameAcrossFetchesWhileShown) {
    store->storeEvents = {storeEvent("a", 0, hour), storeEvent("b", 2 * hour, 3 * hour)};
    auto first = fetch({span(0, day)});
    std::vector<std::string> firstIDs{first->snapshot().events[0].id, first->snapshot().events[1].id};
    first->present();
    // `first` has been presented and is still alive here, so the test speaks only of identifiers
    // for events that are on show.
    auto second = fetch({span(0, day)});
    EXPECT_EQ(second->snapshot().events[0].id, firstIDs[0]);
    EXPECT_EQ(second->snapshot().events[1].id, firstIDs[1]);
    EXPECT_NE(firstIDs[0], firstIDs[1]);
}

TEST_F(CalendarStoreEventProviderTest, FindsMeetingLinksInUrlThenLocationThenNotes) {
    struct Case {
        const char* name;
        std::optional<std::string> url, location, notes;
        std::optional<std::string> expected;
    };
    // An ordinary page in `url` does not end the search; the later fields are still tried.
    // Surrounding punctuation is cut off: the full stop after the link in the notes and the
    // parentheses around the one in the location. The third case has a path shaped like the Zoom
    // one, but its host does not qualify.
    const std::vector<Case> cases = {
        {"web page url, link in notes", "https://example.com/page", std::nullopt,
         "Join: https://meet.google.com/abc-defg-hij.", "https://meet.google.com/abc-defg-hij"},
        {"location wins over notes", std::nullopt, "(https://zoom.us/j/123456789)", "https://meet.google.com/abc-defg-hij",
         "https://zoom.us/j/123456789"},
        {"only an ordinary link", std::nullopt, "see https://example.com/j/123456789", "", std::nullopt},
        {"url itself", "https://zoom.us/j/12345678901", "https://meet.google.com/abc-defg-hij", std::nullopt,
         "https://zoom.us/j/12345678901"},
    };
    for (const Case& c : cases) {
        StoreEvent event = storeEvent("m", 0, hour);
        event.url = c.url;
        event.location = c.location;
        event.notes = c.notes;
        store->storeEvents = {event};
        auto delivery = fetch({span(0, hour)});
        // Refers into the snapshot, so `delivery` has to stay alive while the link is read.
        const std::optional<MeetingLink>& link = delivery->snapshot().events.at(0).meetingLink;
        EXPECT_EQ(link ? std::optional<std::string>(link->url) : std::nullopt, c.expected) << c.name;
    }
}

TEST_F(CalendarStoreEventProviderTest, UnreachableStoreIsDeniedAndItsFetchFails) {
    store->reachable = false;
    EXPECT_EQ(provider.accessState(), CalendarAccessState::denied);
    EXPECT_FALSE(runToEnd(queue, provider.requestAccess()));
    EXPECT_THROW(fetch({span(0, hour)}), EventProviderFailure);
    // The same provider recovers: the earlier failure does not stick once the store can be reached
    // again.
    store->reachable = true;
    EXPECT_TRUE(runToEnd(queue, provider.requestAccess()));
}

TEST_F(CalendarStoreEventProviderTest, ChangeStreamsSignalPerStoreChangeAndReleaseTheirObserver) {
    EventChangeStream first = provider.changes();
    {
        EventChangeStream second = provider.changes();
        // Two streams mean two registrations with the store; leaving the block destroys `second`
        // and must free its slot alone.
        EXPECT_EQ(store->liveObservers(), 2u);
    }
    EXPECT_EQ(store->liveObservers(), 1u);
    store->change();
    store->change();
    // Both changes came before the first read and are still delivered one by one, not merged into
    // a single signal.
    EXPECT_TRUE(runToEnd(queue, first.next()));
    EXPECT_TRUE(runToEnd(queue, first.next()));
}

TEST_F(CalendarStoreEventProviderTest, RevealsTheEventItselfOnlyWhenItIsFoundPlainly) {
    StoreEvent recurring = storeEvent("r", 10 * hour, 11 * hour);
    recurring.hasRecurrenceRules = true;
    recurring.occurrenceDate = at(10 * hour);
    recurring.recurrenceID = "20260101T100000";
    StoreEvent twin = storeEvent("twin", 12 * hour, 13 * hour);
    // Positions matter below: index 2 is the all-day event, and 4 and 5 are the two twins.
    store->storeEvents = {storeEvent("plain", 9 * hour, 10 * hour), storeEvent("overnight", 23 * hour, day + hour),
                          storeEvent("allday", 0, day), recurring, twin, twin};
    store->storeEvents[2].isAllDay = true;
    // The second twin needs another title, or it would overwrite the first in `idByTitle`. Its
    // other times make it a separate event under the same uid.
    store->storeEvents[5].title = "second copy";
    store->storeEvents[5].startDate = at(14 * hour);
    store->storeEvents[5].endDate = at(15 * hour);
    auto delivery = fetch({span(0, 2 * day)});
    delivery->present();
    std::map<std::string, std::string> idByTitle;
    for (const Event& event : delivery->snapshot().events) idByTitle[event.title] = event.id;
    const CalendarInstant agendaDay = at(0);
    struct Case {
        std::string eventID;
        CalendarRevealTarget expected;
    };
    // The overnight event runs 23:00-01:00, so the day is shown as well as the event, while the
    // all-day one ends exactly at midnight and stays on one day. A recurring event, a uid shared
    // by two events and an unknown identifier fall back to the agenda day.
    const std::vector<Case> cases = {
        {idByTitle["Event plain"], CalendarRevealTarget::event({"plain", "cal-1"}, agendaDay)},
        {idByTitle["Event overnight"], CalendarRevealTarget::eventOnAgendaDay({"overnight", "cal-1"}, agendaDay)},
        {idByTitle["Event allday"], CalendarRevealTarget::event({"allday", "cal-1"}, agendaDay)},
        {idByTitle["Event r"], CalendarRevealTarget::agendaDay(agendaDay)},
        {idByTitle["Event twin"], CalendarRevealTarget::agendaDay(agendaDay)},
        {"no-longer-known", CalendarRevealTarget::agendaDay(agendaDay)},
    };
    for (const Case& c : cases) {
        automation->revealed.clear();
        EXPECT_EQ(runToEnd(queue, provider.reveal({c.eventID, agendaDay})), EventRevealOutcome::eventRevealed);
        EXPECT_EQ(automation->revealed, std::vector<CalendarRevealTarget>{c.expected}) << c.eventID;
    }
    // Five minutes past midnight arrives unchanged, not rounded to the start of its day.
    runToEnd(queue, provider.openCalendar(at(5)));
    EXPECT_EQ(automation->opened, std::vector<CalendarInstant>{at(5)});
}

TEST_F(CalendarStoreEventProviderTest, FetchWaitsUntilTheStoreIsReached) {
    // Only the reply is held back. `reachable` stays true, so `isReachable` says yes while `reach`
    // is still pending.
    store->holdReach = true;
    store->storeEvents = {storeEvent("a", 0, hour)};
    EXPECT_EQ(provider.accessState(), CalendarAccessState::granted) << "not denied while the store is still reached";
    // Two layers: the optional is filled once the fetch has returned, and the pointer inside it
    // must then be set as well.
    std::optional<std::unique_ptr<EventSnapshotDelivery>> delivery;
    platform::TaskHandle handle = platform::spawn(queue, storeResult(provider.fetchSnapshot(span(0, hour)), &delivery));
    queue.runUntilIdle();
    ASSERT_TRUE(store->pendingReach);
    EXPECT_FALSE(delivery);
    store->pendingReach->send(true);
    queue.runUntilIdle();
    ASSERT_TRUE(delivery && *delivery);
    EXPECT_EQ(titles((*delivery)->snapshot()), std::vector<std::string>{"Event a"});
    (*delivery)->present();
}

// What the popover does when a newer refresh supersedes one still waiting for the store.
TEST_F(CalendarStoreEventProviderTest, SupersededFetchStopsInTheStoreAndTheNewerOneDelivers) {
    store->holdReads = true;
    store->storeEvents = {storeEvent("a", 0, hour)};
    std::optional<std::unique_ptr<EventSnapshotDelivery>> older;
    std::optional<std::unique_ptr<EventSnapshotDelivery>> newer;
    platform::TaskHandle olderTask = platform::spawn(queue, storeResult(provider.fetchSnapshot(span(0, hour)), &older));
    queue.runUntilIdle();
    // The effect is looked at after the queue has run again but before an answer is sent, so
    // `isDone` below can only come from the cancellation.
    olderTask.cancel();
    platform::TaskHandle newerTask = platform::spawn(queue, storeResult(provider.fetchSnapshot(span(0, hour)), &newer));
    queue.runUntilIdle();
    ASSERT_EQ(store->held.size(), 2u);
    EXPECT_TRUE(store->held[0].task.stop_requested()) << "the store is told to stop the superseded read";
    EXPECT_FALSE(store->held[1].task.stop_requested());
    EXPECT_TRUE(olderTask.isDone()) << "a cancelled fetch does not wait for the store's answer";
    // Both reads are answered, the superseded one too, which shows that a late answer does not
    // fill `older`.
    store->answerHeldReads();
    queue.runUntilIdle();
    EXPECT_FALSE(older);
    ASSERT_TRUE(newer && *newer);
    EXPECT_EQ(titles((*newer)->snapshot()), std::vector<std::string>{"Event a"});
    (*newer)->present();
}

TEST_F(CalendarStoreEventProviderTest, DestroyingTheProviderStopsItsPendingReadsAndEndsTheirTasks) {
    store->holdReads = true;
    store->storeEvents = {storeEvent("a", 0, hour)};
    // A provider of its own on the heap, because the fixture's one lives until the test ends and
    // could not be destroyed midway.
    auto doomed = std::make_unique<CalendarStoreEventProvider>(CalendarStoreEventProvider::Dependencies{
        store, std::make_shared<FixedOffsetCalendarDays>(), automation, &queue});
    std::optional<std::unique_ptr<EventSnapshotDelivery>> delivery;
    platform::TaskHandle fetchTask = platform::spawn(queue, storeResult(doomed->fetchSnapshot(span(0, hour)), &delivery));
    queue.runUntilIdle();
    ASSERT_EQ(store->held.size(), 1u);
    doomed.reset();
    // The test never cancels the fetch task itself; the stop request comes from the provider's
    // destruction, through the token it handed to the store.
    EXPECT_TRUE(store->held[0].caller.stop_requested());
    store->answerHeldReads();
    queue.runUntilIdle();
    EXPECT_TRUE(fetchTask.isDone());
    EXPECT_FALSE(delivery) << "nothing is delivered for a provider that is gone";
    // The fetch ends with `TaskCancelled` and not with `EventProviderFailure`, so a vanished
    // provider is told apart from a store that cannot be reached.
    EXPECT_THROW(std::rethrow_exception(fetchTask.error()), platform::TaskCancelled);
}

}  // namespace

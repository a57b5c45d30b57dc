/*
 * Steps the connected calendars model through reads, access requests and observation, with a main
 * queue that advances only when told to and a provider that holds each fetch until the test
 * answers it. A read takes four steps: trigger it, run the queue so the fetch begins, answer it,
 * and run the queue again so the result is published. This makes in-between states observable and
 * lets changes arrive while a read is still waiting. The provider also counts fetches and access
 * requests and records what became of each snapshot.
 */
#include "Pelorix/date/ConnectedCalendarsModel.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/ManualMainQueue.h"
#include "platform/Reply.h"
#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix {
namespace {

using LoadState = ConnectedCalendarsModel::LoadState;

// Account and colour are fixed, so two results differ only by id and title.
ConnectedCalendar calendar(const char* id, const char* title) { return {id, title, "Home", {0.2, 0.4, 0.6, 1}}; }

// A provider whose fetches wait until the test answers them, one at a time.
class ScriptedEventProvider final : public EventProvider {
public:
    using EventProvider::fetchSnapshot;
    // Parks the coroutine on a reply of its own. The sender is stored before waiting, so fetches
    // are answered in the order they began, and an unanswered one is already counted.
    platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(std::vector<DateInterval>) override {
        ++fetches;
        auto [sender, reply] = platform::makeReply<int>();
        pending.push_back(std::move(sender));
        const int outcome = co_await reply.receive();
        // The two exception types let the tests tell denied access from any other failure.
        if (outcome == 1) throw EventProviderFailure{};
        if (outcome == 2) throw std::runtime_error("store went away");
        // The calendars are read after the reply arrives, so the list in force when the fetch
        // resumes is the one delivered. The callback refers to this provider, which must outlive
        // the delivery.
        co_return std::make_unique<EventSnapshotDelivery>(
            EventSnapshot{{}, calendars}, [this](EventSnapshotDisposition disposition) { dispositions.push_back(disposition); });
    }
    EventChangeStream changes() override {
        auto [stream, feed] = EventChangeStream::make();
        // Each call replaces the stored feed, so the test signals the most recently created
        // stream.
        this->feed = feed;
        return std::move(stream);
    }
    CalendarAccessState accessState() const override { return access; }
    platform::Task<bool> requestAccess() override {
        ++accessRequests;
        // Access is updated before the task finishes, so a caller that checks accessState()
        // afterwards sees the matching value.
        access = accessAfterRequest;
        co_return access == CalendarAccessState::granted;
    }

    // 0: the calendars, 1: access denied, 2: another failure.
    void answer(int outcome = 0) {
        // Needs a fetch that has already begun, so run the queue first. The sender leaves the list
        // before it is used, so each fetch gets one answer.
        auto sender = std::move(pending.front());
        pending.pop_front();
        sender.send(outcome);
    }

    CalendarAccessState access = CalendarAccessState::granted;
    CalendarAccessState accessAfterRequest = CalendarAccessState::granted;
    std::vector<ConnectedCalendar> calendars{calendar("w", "Work")};
    std::deque<platform::ReplySender<int>> pending;
    // Null until the model asks for changes, so observation has to be running before a test
    // signals through it.
    std::shared_ptr<EventChangeStream::Feed> feed;
    std::vector<EventSnapshotDisposition> dispositions;
    int fetches = 0;
    int accessRequests = 0;
};

class ConnectedCalendarsModelTest : public ::testing::Test {
protected:
    platform::ManualMainQueue queue;
    ScriptedEventProvider provider;
    testing::RecordingProductTelemetry telemetry;
    // Declared last because it is built from the three members above, and so it is destroyed
    // before them.
    ConnectedCalendarsModel model{provider, telemetry, queue};
};

TEST_F(ConnectedCalendarsModelTest, EachReadPublishesTheListBeforeTheStateAndDiscardsItsSnapshot) {
    std::vector<std::pair<LoadState, std::size_t>> seen;
    // Records the size of the list at the moment the state changes. The pair (loaded, 1) can
    // appear only if the list was published first.
    auto watch = model.state.subscribe([&](LoadState state) { seen.emplace_back(state, model.calendars.value().size()); });
    EXPECT_EQ(model.state.value(), LoadState::loading);
    model.startObserving();
    queue.runPending();
    EXPECT_EQ(model.state.value(), LoadState::loading);  // until the first read finishes
    provider.answer();
    queue.runPending();
    EXPECT_EQ(model.state.value(), LoadState::loaded);
    EXPECT_EQ(model.calendars.value(), provider.calendars);
    EXPECT_EQ(seen.back(), std::make_pair(LoadState::loaded, std::size_t{1}));
    EXPECT_EQ(provider.dispositions, std::vector{EventSnapshotDisposition::discarded});

    struct Case {
        int outcome;
        std::vector<ConnectedCalendar> calendars;
        LoadState expected;
    };
    // The cases run on one model, each read being triggered by a change signal. After denied
    // access or a failure the list must be empty even though the provider has a calendar.
    for (const Case& c : {Case{0, {}, LoadState::empty}, Case{1, {calendar("w", "Work")}, LoadState::accessDenied},
                          Case{2, {calendar("w", "Work")}, LoadState::failed}}) {
        provider.calendars = c.calendars;
        provider.feed->signal();
        queue.runPending();
        provider.answer(c.outcome);
        queue.runPending();
        EXPECT_EQ(model.state.value(), c.expected);
        EXPECT_TRUE(model.calendars.value().empty());
    }
    // The first read and the empty one delivered snapshots; the other two threw before one was
    // made.
    EXPECT_EQ(provider.dispositions.size(), 2u);  // one per snapshot that arrived
}

TEST_F(ConnectedCalendarsModelTest, ChangesDuringASlowReadCauseExactlyOneMoreRead) {
    model.startObserving();
    queue.runPending();
    provider.answer();
    queue.runPending();
    provider.feed->signal();
    queue.runPending();
    ASSERT_EQ(provider.fetches, 2);
    // Three signals arrive while the second fetch is still waiting. They start nothing now and
    // together cause one third fetch after the answer, not three.
    for (int i = 0; i < 3; ++i) provider.feed->signal();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 2);
    provider.answer();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 3);
    provider.answer();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 3);
    EXPECT_FALSE(model.isRefreshing());
}

TEST_F(ConnectedCalendarsModelTest, AccessIsAskedForOnlyWhenUndeterminedAndItsOutcomeIsRecorded) {
    provider.access = CalendarAccessState::notDetermined;
    model.startObserving();
    queue.runPending();
    EXPECT_EQ(model.state.value(), LoadState::accessNotRequested);
    // Starting observation neither reads nor prompts while access is undetermined; the prompt
    // waits for an explicit request.
    EXPECT_EQ(provider.fetches, 0);
    EXPECT_EQ(provider.accessRequests, 0);

    // A dismissed prompt leaves access undetermined: recorded as a failure, and asked again later.
    provider.accessAfterRequest = CalendarAccessState::notDetermined;
    model.startAccessRequest();
    queue.runPending();
    EXPECT_EQ(provider.accessRequests, 1);
    EXPECT_EQ(model.state.value(), LoadState::accessNotRequested);

    provider.accessAfterRequest = CalendarAccessState::granted;
    model.startAccessRequest();
    queue.runPending();
    // Granted access leads straight to a read, which has to be answered before the state can
    // become loaded.
    provider.answer();
    queue.runPending();
    EXPECT_EQ(provider.accessRequests, 2);
    EXPECT_EQ(model.state.value(), LoadState::loaded);
    EXPECT_EQ(telemetry.signals,
              (std::vector{ProductUsageSignal::calendarAccessRequestFinished(CalendarAccessRequestUsageOutcome::failure),
                           ProductUsageSignal::calendarAccessRequestFinished(CalendarAccessRequestUsageOutcome::granted)}));

    // Determined (here: granted) access is never asked for again.
    model.startAccessRequest();
    queue.runPending();
    EXPECT_EQ(provider.accessRequests, 2);
    EXPECT_EQ(telemetry.signals.size(), 2u);
}

TEST_F(ConnectedCalendarsModelTest, ObservationStartsOnceAndRestartsAfterStop) {
    model.startObserving();
    // The second start comes before the queue has run, so it must be recognised from the start
    // already made and not from a finished read.
    model.startObserving();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 1);
    provider.answer();
    queue.runPending();

    model.stopObserving();
    queue.runPending();
    // The feed is still held by the provider, so signalling is possible, but nothing reads the
    // stream any more.
    provider.feed->signal();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 1);  // no longer listening

    model.startObserving();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 2);  // a fresh list at once
    provider.answer();
    queue.runPending();

    // A stream that ends leaves the finished task in place until the next stop.
    provider.feed->finish();
    queue.runPending();
    // Has no effect: the ended observation still counts as present, so the fetch count stays at 2.
    // Calling stopObserving() first is what allows a new start.
    model.startObserving();
    queue.runPending();
    EXPECT_EQ(provider.fetches, 2);
    EXPECT_TRUE(model.hasObservation());
}

}  // namespace
}  // namespace pelorix

/*
 * Supplies a controllable surrounding for popover tests, with time, fetches and outside effects
 * all in the test's hands. The bench passes its doubles to the model as services and hooks; the
 * model's fetches then wait in the scripted provider until a test finishes or fails them by index.
 * Results travel back through the manual queue, so nothing arrives until the test runs it. The
 * model gets raw pointers and callbacks into the bench, which therefore has to outlive it.
 */
#pragma once

// Test doubles for the calendar popover: a scripted event provider whose fetches end when the test
// says so, a recording revealer, and a bench that builds popovers over them.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Pelorix/calendar/CalendarActions.h"
#include "Pelorix/calendar/EventProvider.h"
#include "Pelorix/calendar/EventRevealing.h"
#include "Pelorix/calendar/EventSnapshotDelivery.h"
#include "Pelorix/date/CalendarArithmetic.h"
#include "Pelorix/date/CalendarPopoverModel.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "platform/ManualMainQueue.h"
#include "platform/Reply.h"
#include "platform/SystemTimeNotifier.h"
#include "platform/TaskHandle.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"
#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix::testing {

using namespace std::chrono_literals;

// Both the instants built by at() and the model's calendar use these settings, so a day start
// computed in a test equals the one the model computes.
inline const CalendarSettings berlin{"gregorian", "Europe/Berlin", 1};

// The date must exist, since the result is dereferenced unchecked. Hours and minutes are added as
// elapsed time, which matches the wall clock unless the offset changes earlier that day.
inline CalendarInstant at(int year, int month, int day, int hour = 0, int minute = 0) {
    CalendarArithmetic arithmetic(berlin);
    return *arithmetic.startOfDay(DayComponents{1, year, month, day}) + std::chrono::hours(hour) +
           std::chrono::minutes(minute);
}

inline const ConnectedCalendar work{"work", "Work", "", {0.2, 0.4, 0.8, 1}};

// Lasts one hour and belongs to the work calendar. The title fills the first two fields, so give
// events different titles to tell them apart.
inline Event meeting(std::string title, CalendarInstant start) {
    return Event{title, title, start, start + 1h, false, work, std::nullopt};
}

// A provider whose fetches finish when the test says so, and which keeps how each delivery ended.
// A fetch already running is not interrupted by cancellation, as with the real store.
class ScriptedEventProvider final : public EventProvider {
public:
    // Shared by the provider's list, the suspended coroutine and the delivery callback, so a test
    // can still read the disposition after the model is gone.
    struct Fetch {
        std::vector<DateInterval> intervals;
        std::optional<platform::ReplySender<void>> sender;
        enum class Outcome { snapshot, denied, failed } outcome = Outcome::snapshot;
        EventSnapshot snapshot;
        // Stays empty until the delivery is reported, so comparing it with an expected value also
        // fails when no report was made.
        std::optional<EventSnapshotDisposition> disposition;
    };

    explicit ScriptedEventProvider(platform::MainQueue& queue) : queue_(queue) {
        auto [stream, feed] = EventChangeStream::make();
        stream_.emplace(std::move(stream));
        feed_ = feed;
    }

    using EventProvider::fetchSnapshot;
    // Adds an entry once its body runs, then suspends until the test ends it. A refresh cancelled
    // before that leaves no entry, which is how tests count the loads that began.
    platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchSnapshot(std::vector<DateInterval> intervals) override {
        auto fetch = std::make_shared<Fetch>();
        fetch->intervals = std::move(intervals);
        auto [sender, reply] = platform::makeReply<void>();
        fetch->sender.emplace(std::move(sender));
        // Entries are kept in the order in which fetches begin and are never removed, so an index
        // stays valid for the whole test.
        fetches.push_back(fetch);
        // Waited for in a task of its own, so the fetch outlives a cancelled caller.
        auto waiter = platform::spawn(queue_, waitFor(std::move(reply)));
        co_await waiter.join();
        // Read only after the wait, because the test chooses the outcome while the fetch is
        // suspended. The two failures throw different types so that the model can tell denied
        // access from a store that failed.
        switch (fetch->outcome) {
        case Fetch::Outcome::denied:
            throw EventProviderFailure{};
        case Fetch::Outcome::failed:
            throw std::runtime_error("store unavailable");
        case Fetch::Outcome::snapshot:
            break;
        }
        co_return std::make_unique<EventSnapshotDelivery>(
            fetch->snapshot, [fetch](EventSnapshotDisposition disposition) {
                // A second report fails the test here, so tests with several loads check this
                // without code of their own.
                EXPECT_FALSE(fetch->disposition) << "reported twice";
                fetch->disposition = disposition;
            });
    }
    EventChangeStream changes() override {
        auto stream = std::move(*stream_);
        stream_.reset();
        return stream;
    }
    CalendarAccessState accessState() const override { return CalendarAccessState::granted; }
    platform::Task<bool> requestAccess() override { co_return true; }

    void finish(std::size_t index, EventSnapshot snapshot) {
        // The snapshot is stored before the reply is sent, so the resumed coroutine finds it in
        // place. The outcome keeps its default, snapshot.
        fetches.at(index)->snapshot = std::move(snapshot);
        fetches.at(index)->sender->send();
    }
    void fail(std::size_t index, Fetch::Outcome outcome) {
        fetches.at(index)->outcome = outcome;
        fetches.at(index)->sender->send();
    }
    void signalChange() { feed_->signal(); }
    // Lets every fetch still waiting end, so no task is left suspended when the test ends.
    void finishAll() {
        for (auto& fetch : fetches) fetch->sender->send();
    }

    std::vector<std::shared_ptr<Fetch>> fetches;

private:
    // Takes the reply by value so that the coroutine frame owns it while suspended.
    static platform::Task<void> waitFor(platform::Reply<void> reply) { co_await reply; }

    platform::MainQueue& queue_;
    std::optional<EventChangeStream> stream_;
    std::shared_ptr<EventChangeStream::Feed> feed_;
};

class RecordingRevealer final : public EventRevealing {
public:
    platform::Task<void> openCalendar(CalendarInstant day) override {
        // Written from inside the coroutine body, so an entry shows that the task ran and not
        // merely that it was created.
        opened.push_back(day);
        co_return;
    }
    PreparedEventReveal prepareReveal(const EventRevealRequest&) override {
        // The lambda captures nothing, so its coroutine cannot depend on a closure that is already
        // destroyed.
        return {[]() -> platform::Task<EventRevealOutcome> { co_return EventRevealOutcome::eventRevealed; }};
    }
    std::vector<CalendarInstant> opened;
};

class RecordingMeetingJoiner final : public MeetingJoining {
public:
    bool join(const std::string& url) override {
        joined.push_back(url);
        return true;
    }
    std::vector<std::string> joined;
};

// Everything a popover needs, with a manual queue, a scripted provider and recording doubles.
struct CalendarPopoverBench {
    CalendarPopoverBench() {
        // Makes 7 January 2025, 10:00 in Berlin the present for each test, before any model can
        // read the time.
        queue.virtualClock().setWall(at(2025, 1, 7, 10));
        preferences = std::make_shared<AppPreferences>(fixture.store, fixture.manager);
        provider = std::make_shared<ScriptedEventProvider>(queue);
    }
    ~CalendarPopoverBench() {
        // Runs after the test body, when its local models have been released. Ending the waiting
        // fetches and draining the queue lets their coroutines finish while the queue and provider
        // still exist.
        provider->finishAll();
        queue.runUntilIdle();
    }

    // Queue and notifier go in as plain pointers to bench members, while the other doubles are
    // shared. Each call builds a new set over the same doubles, so several models in one test add
    // to the same records.
    CalendarPopoverServices makeServices() {
        CalendarPopoverServices services;
        services.eventProvider = provider;
        services.eventRevealer = revealer;
        services.productTelemetry = telemetry;
        services.appPreferences = preferences;
        services.mainQueue = &queue;
        services.systemTimeNotifier = &timeNotifier;
        services.openSettingsPanel = [this](const std::string& panel) {
            openedPanels.push_back(panel);
            // Reports every panel as opened, so a fallback to a later candidate is not exercised.
            return true;
        };
        services.meetingJoiner = joiner;
        services.calendar = [] { return berlin; };
        services.locale = [] { return LocaleSettings{"en_US"}; };
        return services;
    }

    std::shared_ptr<CalendarPopoverModel> makeModel() {
        CalendarPopoverServices services = makeServices();
        DatePopoverHooks hooks;
        hooks.closePopover = [this] { ++closes; };
        // Both closing hooks raise the same counter, so closes tells how often closing was asked
        // for but not by which hook.
        hooks.closePopoverUnlessSuppressed = [this] { ++closes; };
        hooks.setDismissalSuppressed = [](bool) {};
        hooks.activatePopover = [] {};
        hooks.contentHeightDidChange = [this](double height) {
            // Tests set reportHeight only when they need it; calling an empty std::function would
            // throw.
            if (reportHeight) reportHeight(height);
        };
        // Reads the virtual clock at each call, so moving it also moves an existing model's time.
        hooks.now = [this] { return queue.virtualClock().wallNow(); };
        auto model = CalendarPopoverModel::make(std::move(services), std::move(hooks));
        model->onChange = [this] { ++changes; };
        return model;
    }

    // Drains the queue so that the first fetch, index 0, has begun and waits. Its result has not
    // arrived yet; the test still has to finish it.
    std::shared_ptr<CalendarPopoverModel> appeared() {
        auto model = makeModel();
        model->handleAppear();
        queue.runUntilIdle();
        return model;
    }

    // Declared first and so destroyed last, because the provider keeps a reference to it.
    platform::ManualMainQueue queue;
    PreferencesFixture fixture;
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<ScriptedEventProvider> provider;
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::shared_ptr<RecordingProductTelemetry> telemetry = std::make_shared<RecordingProductTelemetry>();
    platform::FakeSystemTimeNotifier timeNotifier;
    std::shared_ptr<RecordingMeetingJoiner> joiner = std::make_shared<RecordingMeetingJoiner>();
    std::function<void(double)> reportHeight;
    std::vector<std::string> openedPanels;
    int closes = 0;
    int changes = 0;
};

}  // namespace pelorix::testing

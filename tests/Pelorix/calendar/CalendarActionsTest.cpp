/*
 * Tests the calendar's reveal, open and join actions by the order of their side effects.
 * Callbacks, telemetry and the alert subscription all append words to one shared log, which is
 * compared as a whole, so a step that is extra, absent or out of place fails the test. Reveals run
 * on a manual queue and stop at a reply that the test sends or fails by hand. A reveal test
 * therefore begins the reveal, spawns its operation, runs the queue, answers, and runs the queue
 * again.
 */
#include "Pelorix/calendar/CalendarActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CalendarTestSupport.h"
#include "Pelorix/calendar/CalendarAutomation.h"
#include "Pelorix/calendar/RevealInCalendarAction.h"
#include "Pelorix/vocabulary/ProductUsageSignal.h"
#include "platform/ManualMainQueue.h"
#include "platform/Reply.h"
#include "platform/TaskHandle.h"
#include "tests/support/RecordingProductTelemetry.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

using Log = std::vector<std::string>;

// Reveals whatever it is told; each reveal waits for the test to answer it.
class ScriptedRevealer final : public EventRevealing {
public:
    std::vector<EventRevealRequest> requests;
    std::vector<CalendarInstant> opened;
    // Holds the sender of the latest reveal; preparing another one replaces it, so a test answers
    // each reveal before beginning the next.
    std::optional<platform::ReplySender<EventRevealOutcome>> pending;

    platform::Task<void> openCalendar(CalendarInstant at) override {
        opened.push_back(at);
        co_return;
    }
    // The request is noted during preparation, before the returned operation runs, which lets a
    // test check it without touching the queue.
    PreparedEventReveal prepareReveal(const EventRevealRequest& request) override {
        requests.push_back(request);
        auto [sender, reply] = platform::makeReply<EventRevealOutcome>();
        pending.emplace(std::move(sender));
        return PreparedEventReveal{[reply = std::move(reply)] { return await(reply); }};
    }

private:
    // Takes the reply by value so that the coroutine frame keeps its own copy. A coroutine that
    // read the lambda's capture directly would depend on the lambda still existing when it
    // resumes.
    static platform::Task<EventRevealOutcome> await(platform::Reply<EventRevealOutcome> reply) { co_return co_await reply; }
};

// Keeps the signals and notes each one in the shared log, so tests see its order among callbacks.
class LoggingTelemetry final : public pelorix::testing::RecordingProductTelemetry {
public:
    explicit LoggingTelemetry(Log* log) : log_(log) {}
    void record(const ProductUsageSignal& signal) override {
        RecordingProductTelemetry::record(signal);
        log_->push_back("usage");
    }

private:
    // Not owned: the log must outlive this object, which the fixture arranges by declaring log
    // first.
    Log* log_;
};

ProductUsageSignal revealUsage(RevealInCalendarUsageOutcome outcome) {
    return ProductUsageSignal::calendarActionFinished(CalendarActionUsage::revealInCalendar(outcome));
}

struct CalendarActionsTest : ::testing::Test {
    // Later members use earlier ones: the action takes the revealer and telemetry, and its
    // callbacks write to log. The subscription comes last, so it ends before the action and the
    // log are destroyed.
    platform::ManualMainQueue queue;
    Log log;
    std::shared_ptr<ScriptedRevealer> revealer = std::make_shared<ScriptedRevealer>();
    std::shared_ptr<LoggingTelemetry> telemetry = std::make_shared<LoggingTelemetry>(&log);
    std::shared_ptr<RevealInCalendarAction> action = RevealInCalendarAction::make({
        revealer,
        telemetry,
        [this] { log.push_back("didReveal"); },
        [this](bool suppressed) { log.push_back(suppressed ? "suppress" : "allow"); },
        [this] { log.push_back("prepareAlert"); },
        [this](SystemSettingsDestination destination) {
            log.push_back(destination == SystemSettingsDestination::automation ? "openAutomation" : "openOther");
        },
    });
    platform::Subscription alertLog = action->alert.subscribe([this](const std::optional<EventRevealAlert>& alert) {
        log.push_back(alert ? "alert " + alert->title : "no alert");
    });

    // Starts the operation on the manual queue, where it advances when the test runs the queue.
    // Its outcome value is dropped, but an exception passes through the co_await and can be read
    // from the handle's error().
    platform::TaskHandle runOperation(RevealInCalendarAction::Operation operation) {
        return platform::spawn(queue, runAndIgnore(std::move(operation)));
    }
    // The operation is a by-value parameter, so the coroutine frame keeps it alive until the
    // awaited task has finished.
    static platform::Task<void> runAndIgnore(RevealInCalendarAction::Operation operation) {
        co_await operation();
    }
};

TEST_F(CalendarActionsTest, OneRevealAtATimeAndADayFallbackClosesThePopoverWithoutAlert) {
    // Discards anything logged while the fixture was set up, such as by the alert subscription, so
    // the list below starts with this reveal.
    log.clear();
    auto operation = action->beginReveal("event-1", at(1440));
    ASSERT_TRUE(operation);
    EXPECT_EQ(revealer->requests, (std::vector<EventRevealRequest>{{"event-1", at(1440)}}));
    // Nothing has been spawned yet: beginReveal itself marks the action as busy, which is what
    // turns away the second call below.
    EXPECT_TRUE(action->isPerforming.value());
    EXPECT_FALSE(action->beginReveal("event-2", at(0))) << "a second click while the first reveal runs";
    platform::TaskHandle running = runOperation(std::move(*operation));
    // The first run takes the operation up to its wait for the reply; the run after send() lets it
    // finish.
    queue.runUntilIdle();
    revealer->pending->send(EventRevealOutcome::dateRevealed);
    queue.runUntilIdle();
    EXPECT_FALSE(running.error());
    // Telemetry comes before the popover is allowed to close and before didReveal, and there is no
    // alert entry. The dateRevealed answer counts as dayFallback in the usage signal.
    EXPECT_EQ(log, (Log{"suppress", "usage", "allow", "didReveal"}));
    EXPECT_EQ(telemetry->signals, std::vector<ProductUsageSignal>{revealUsage(RevealInCalendarUsageOutcome::dayFallback)});
    EXPECT_FALSE(action->isPerforming.value());
}

TEST_F(CalendarActionsTest, FailuresAreReportedOnceWithTheirAlertAndPassedOnAsRevealErrors) {
    const std::optional<std::string> recovery = "Open Automation Settings";
    // Links what the revealer throws to the usage recorded, the alert shown and the error the
    // caller receives. The first four rows pass their own error on; the last throws a plain
    // runtime_error, which must arrive as commandFailed.
    struct Case {
        std::exception_ptr failure;
        RevealInCalendarUsageOutcome usage;
        EventRevealAlert alert;
        EventRevealError passedOn;
    };
    const EventRevealAlert generic{"Event couldn’t be shown", "Please try again later.", std::nullopt};
    const std::vector<Case> cases = {
        {std::make_exception_ptr(EventRevealFailure{EventRevealError::automationDenied}),
         RevealInCalendarUsageOutcome::permissionDenied,
         {"Calendar automation is off", "Allow Pelorix to control Calendar in System Settings, then try again.",
          recovery},
         EventRevealError::automationDenied},
        {std::make_exception_ptr(EventRevealFailure{EventRevealError::automationRestricted}),
         RevealInCalendarUsageOutcome::permissionDenied, generic, EventRevealError::automationRestricted},
        {std::make_exception_ptr(EventRevealFailure{EventRevealError::timedOut}), RevealInCalendarUsageOutcome::failure,
         generic, EventRevealError::timedOut},
        {std::make_exception_ptr(EventRevealFailure{EventRevealError::calendarUnavailable}),
         RevealInCalendarUsageOutcome::failure, generic, EventRevealError::calendarUnavailable},
        {std::make_exception_ptr(std::runtime_error("something else")), RevealInCalendarUsageOutcome::failure, generic,
         EventRevealError::commandFailed},
    };
    for (const Case& c : cases) {
        log.clear();
        telemetry->signals.clear();
        auto operation = action->beginReveal("event-1", at(0));
        ASSERT_TRUE(operation) << "a new reveal may start while the last alert is shown";
        platform::TaskHandle running = runOperation(std::move(*operation));
        queue.runUntilIdle();
        revealer->pending->fail(c.failure);
        queue.runUntilIdle();
        ASSERT_TRUE(running.error());
        // An error of another type would escape this catch and fail the test, so the block also
        // checks that the caller gets an EventRevealFailure.
        try {
            std::rethrow_exception(running.error());
        } catch (const EventRevealFailure& failure) {
            EXPECT_EQ(failure.error, c.passedOn);
        }
        EXPECT_EQ(telemetry->signals, std::vector<ProductUsageSignal>{revealUsage(c.usage)});
        // From the second row on, the previous alert is still set when the reveal begins, yet no
        // "no alert" entry is expected: the new alert replaces the old one directly.
        EXPECT_EQ(log, (Log{"suppress", "usage", "allow", "prepareAlert", "alert " + c.alert.title}));
        EXPECT_EQ(action->alert.value(), c.alert);
        EXPECT_FALSE(action->isPerforming.value());
    }
    log.clear();
    // The alert is cleared before the settings are opened, and the log fixes that order.
    action->recoverFromAlert();
    EXPECT_EQ(log, (Log{"no alert", "openAutomation"}));
}

TEST_F(CalendarActionsTest, FallbackRevealerShowsTheAgendaDayWhateverTheEvent) {
    class DayAutomation final : public CalendarAutomating {
    public:
        std::vector<CalendarRevealTarget> revealed;
        platform::Task<void> openCalendar(CalendarInstant) override { co_return; }
        platform::Task<EventRevealOutcome> reveal(CalendarRevealTarget target) override {
            revealed.push_back(target);
            co_return EventRevealOutcome::dateRevealed;
        }
    };
    auto automation = std::make_shared<DayAutomation>();
    SystemCalendarEventRevealer fallback(automation);
    // The event id plays no part in the result: a request for "any-event" at 1440 * 70 = 100800
    // must reach the automation as the agenda day at that same instant.
    EXPECT_EQ(runToEnd(queue, fallback.reveal({"any-event", at(1440 * 70)})), EventRevealOutcome::dateRevealed);
    EXPECT_EQ(automation->revealed, std::vector<CalendarRevealTarget>{CalendarRevealTarget::agendaDay(at(1440 * 70))});
}

TEST_F(CalendarActionsTest, OpenCalendarRecordsAndClosesEvenWhenNothingOpened) {
    OpenCalendarAction open(revealer, telemetry, [this] { log.push_back("didOpen"); });
    log.clear();
    // The scripted revealer notes the instant and opens nothing, yet both the usage signal and
    // didOpen are expected, in that order.
    runToEnd(queue, open.perform(at(60)));
    EXPECT_EQ(revealer->opened, std::vector<CalendarInstant>{at(60)});
    EXPECT_EQ(log, (Log{"usage", "didOpen"}));
    EXPECT_EQ(telemetry->signals,
              std::vector<ProductUsageSignal>{ProductUsageSignal::calendarActionFinished(CalendarActionUsage::openCalendar())});
}

TEST_F(CalendarActionsTest, JoiningRecordsTheOutcomeBeforeClosingAndOpensOnlyHttpsLinks) {
    std::vector<std::string> opened;
    // Captured by reference, so changing it later alters what the existing joiner's opener
    // answers.
    bool accept = true;
    auto joiner = std::make_shared<SystemMeetingJoiner>([&](const std::string& url) {
        opened.push_back(url);
        return accept;
    });
    JoinMeetingAction join(joiner, telemetry, [this] { log.push_back("didJoin"); });
    log.clear();
    EXPECT_TRUE(join.join("https://meet.google.com/abc-defg-hij"));
    EXPECT_EQ(log, (Log{"usage", "didJoin"}));
    accept = false;
    log.clear();
    EXPECT_FALSE(join.join("https://zoom.us/j/123456789"));
    // A refused link is still recorded as usage, but didJoin is not called.
    EXPECT_EQ(log, (Log{"usage"}));
    // The opener accepts again, so the two refusals below must come from the links themselves.
    accept = true;
    EXPECT_FALSE(join.join("file:///etc/passwd"));
    EXPECT_FALSE(join.join("javascript:alert(1)"));
    // The opener notes a link before answering, so the refused one counts too: one accepted plus
    // one refused makes two.
    EXPECT_EQ(opened.size(), 2u) << "only the https links reached the opener";
    auto joined = ProductUsageSignal::calendarActionFinished(CalendarActionUsage::joinMeeting(JoinMeetingUsageOutcome::success));
    auto failed = ProductUsageSignal::calendarActionFinished(CalendarActionUsage::joinMeeting(JoinMeetingUsageOutcome::failure));
    // Four joins give four signals: the accepted link succeeds, while the refused one and the two
    // with other schemes each record a failure.
    EXPECT_EQ(telemetry->signals, (std::vector<ProductUsageSignal>{joined, failed, failed, failed}));
}

}  // namespace

/*
 * Checks how a reveal request becomes command lines for the GNOME calendar program, and how failed
 * launches come back as errors. A recording launcher sits under the real sender, which sits under
 * the real automation, so a test sets the launcher's flags, runs a task on a hand-driven queue and
 * compares the recorded argument vectors. The flags may change between calls in one test, and
 * `running` carries over from one call to the next.
 */
#include "Pelorix/calendar/CalendarAutomation.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CalendarTestSupport.h"
#include "Pelorix/calendar/GnomeCalendarSender.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"

using namespace pelorix;
using namespace pelorix::calendar_test;
using namespace std::chrono_literals;
using Argv = std::vector<std::string>;
using LaunchResult = platform::ApplicationLauncher::LaunchResult;

namespace {

// Records every launch; the calendar program owns its bus name once launched unless told otherwise.
class RecordingLauncher final : public platform::ApplicationLauncher {
public:
    std::vector<Argv> launches;
    LaunchResult result = LaunchResult::launched;
    bool running = false;
    bool appearsWhenLaunched = true;
    bool quitsAfterLaunches = false;

    // The argument vector is recorded before the outcome is decided, so a failed launch still
    // counts as an attempt. Setting `running` comes before clearing it: with `quitsAfterLaunches`
    // the program ends up off the bus even after a launch that made it appear.
    LaunchResult launch(const Argv& argv) override {
        launches.push_back(argv);
        if (result == LaunchResult::launched && appearsWhenLaunched) {
            running = true;
        }
        if (quitsAfterLaunches) {
            running = false;
        }
        return result;
    }
    bool isBusNameOwned(const std::string& name) override { return name == "org.gnome.Calendar" && running; }
};

// 70 whole days, 100800 minutes. Adding 600 gives 10:00 on the same day.
constexpr int day12March = (31 + 28 + 11) * 24 * 60;  // minutes from 1970-01-01 to 1970-03-12

struct CalendarAutomationTest : testing::Test {
    platform::ManualMainQueue queue;
    // Declared before `automation`, whose initialiser uses it, and shared with the sender so that
    // a test can change and read the same launcher.
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    SystemCalendarAutomation automation{
        std::make_shared<GnomeCalendarSender>(launcher, std::make_shared<FixedOffsetCalendarDays>())};
    const CalendarEventReference reference{"uid-7", "source-3"};

    // `runToEnd` rethrows what the task threw, which is how the error arrives here. A reveal that
    // succeeds marks the test as failed; the value returned after that only satisfies the return
    // type, so an expected `commandFailed` cannot pass by accident.
    EventRevealError failureOf(CalendarRevealTarget target) {
        try {
            runToEnd(queue, automation.reveal(target));
        } catch (const EventRevealFailure& failure) {
            return failure.error;
        }
        ADD_FAILURE() << "the reveal succeeded";
        return EventRevealError::commandFailed;
    }
};

TEST_F(CalendarAutomationTest, RevealsRunTheCalendarProgramWithTheRightArgumentVectors) {
    struct Case {
        const char* name;
        CalendarRevealTarget target;
        std::vector<Argv> launches;
        EventRevealOutcome outcome;
    };
    // The agenda day is asked for at 10:00, yet only its date reaches the command line. The event
    // argument puts the calendar identifier before the uid, and the combined target sends the day
    // first and the event second.
    const std::vector<Case> cases = {
        {"agenda day", CalendarRevealTarget::agendaDay(at(day12March + 600)),
         {{"gnome-calendar", "--date", "1970-03-12"}}, EventRevealOutcome::dateRevealed},
        {"event", CalendarRevealTarget::event(reference, at(day12March)),
         {{"gnome-calendar", "--uuid", "source-3:uid-7"}}, EventRevealOutcome::eventRevealed},
        {"event on its agenda day", CalendarRevealTarget::eventOnAgendaDay(reference, at(day12March)),
         {{"gnome-calendar", "--date", "1970-03-12"}, {"gnome-calendar", "--uuid", "source-3:uid-7"}},
         EventRevealOutcome::eventRevealed},
    };
    for (const Case& c : cases) {
        launcher->launches.clear();
        // Already on the bus, so no service start comes ahead of the expected launches.
        launcher->running = true;
        EXPECT_EQ(runToEnd(queue, automation.reveal(c.target)), c.outcome) << c.name;
        EXPECT_EQ(launcher->launches, c.launches) << c.name;
    }
}

TEST_F(CalendarAutomationTest, StartsTheProgramWithoutAWindowWhenItIsNotRunning) {
    EXPECT_EQ(runToEnd(queue, automation.reveal(CalendarRevealTarget::agendaDay(at(0)))),
              EventRevealOutcome::dateRevealed);
    EXPECT_EQ(launcher->launches,
              (std::vector<Argv>{{"gnome-calendar", "--gapplication-service"}, {"gnome-calendar", "--date", "1970-01-01"}}));
}

TEST_F(CalendarAutomationTest, MapsEveryFailureToOneRevealError) {
    // `running` is still false here, so the failure already meets the attempt to start the
    // program.
    launcher->result = LaunchResult::notInstalled;
    EXPECT_EQ(failureOf(CalendarRevealTarget::agendaDay(at(0))), EventRevealError::calendarUnavailable);

    launcher->result = LaunchResult::failed;
    // With the program on the bus the start step is skipped, and the launch that fails is the
    // reveal command itself.
    launcher->running = true;
    EXPECT_EQ(failureOf(CalendarRevealTarget::event(reference, at(0))), EventRevealError::commandFailed);

    // `running` is still true from the step above, so the reveal command goes out first and its
    // own launch then takes the name off the bus.
    launcher->result = LaunchResult::launched;
    launcher->quitsAfterLaunches = true;  // gone before it could be brought forward
    EXPECT_EQ(failureOf(CalendarRevealTarget::agendaDay(at(0))), EventRevealError::calendarUnavailable);

    // An exception of another type becomes `commandFailed`, while an `EventRevealFailure` keeps
    // the error it carries.
    EXPECT_EQ(revealErrorFor(std::make_exception_ptr(std::runtime_error("other"))), EventRevealError::commandFailed);
    EXPECT_EQ(revealErrorFor(std::make_exception_ptr(EventRevealFailure{EventRevealError::automationDenied})),
              EventRevealError::automationDenied);
}

TEST_F(CalendarAutomationTest, ALaunchThatNeverAppearsOnTheBusTimesOut) {
    launcher->appearsWhenLaunched = false;
    std::optional<EventRevealError> error;
    // What the coroutine needs comes in as parameters, which are copied into its frame, so nothing
    // hangs on captures stored in the lambda object.
    auto attempt = [](SystemCalendarAutomation* automation, std::optional<EventRevealError>* error) -> platform::Task<void> {
        try {
            co_await automation->reveal(CalendarRevealTarget::agendaDay(at(0)));
        } catch (const EventRevealFailure& failure) {
            *error = failure.error;
        }
    };
    platform::spawn(queue, attempt(&automation, &error));
    queue.runUntilIdle();
    // After 9 s the reveal must still be waiting and after 9 + 2 = 11 s it must have given up.
    // `runToEnd` does not fit here, since it throws for a reveal that is still pending.
    queue.advance(9s);
    EXPECT_FALSE(error);
    queue.advance(2s);
    EXPECT_EQ(error, EventRevealError::timedOut);
    EXPECT_EQ(launcher->launches.size(), 1u) << "nothing is sent after the failure";
}

TEST_F(CalendarAutomationTest, OpeningTheCalendarNeverFailsAndFallsBackToOpeningItPlainly) {
    launcher->running = true;
    // `runToEnd` would rethrow an error, so getting past it is the check that opening does not
    // fail.
    runToEnd(queue, automation.openCalendar(at(day12March)));
    EXPECT_EQ(launcher->launches, (std::vector<Argv>{{"gnome-calendar", "--date", "1970-03-12"}}));

    launcher->launches.clear();
    launcher->quitsAfterLaunches = true;
    runToEnd(queue, automation.openCalendar(at(day12March)));
    // The date request makes the program leave the bus, and the last launch is then the bare
    // program name. Just the last entry is compared, which leaves the attempts before it open.
    EXPECT_EQ(launcher->launches.back(), Argv{"gnome-calendar"});

    launcher->launches.clear();
    launcher->result = LaunchResult::notInstalled;
    runToEnd(queue, automation.openCalendar(at(day12March)));
    EXPECT_EQ(launcher->launches.back(), Argv{"gnome-calendar"}) << "tried, and the failure is dropped";
}

}  // namespace

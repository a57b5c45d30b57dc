/*
 * Tests the calendar store against a real Evolution Data Server on a private session bus. main
 * first starts the same binary again under dbus-run-session with temporary home folders, and that
 * second run executes the tests. The fixture makes a calendar through libecal, the tests write
 * iCalendar events into it and read them back through the store or the event provider. Reads are
 * coroutines on a manual queue while the store's answers arrive on the GLib main context, so both
 * have to be turned until a read is done.
 */
#include "platform/eds/EdsCalendarStore.h"

#include <gtest/gtest.h>
#include <libecal/libecal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <stop_token>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Pelorix/calendar/CalendarAutomation.h"
#include "Pelorix/calendar/CalendarStoreEventProvider.h"
#include "platform/Logger.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"
#include "platform/eds/EdsCalendarStoreModule.h"

using namespace pelorix;
using namespace std::chrono_literals;

namespace {

// Set just before the program starts itself again. Its presence tells main that it already runs on
// the private bus; without it the restarts would never end.
constexpr const char* privateBusMarker = "PELORIX_EDS_PRIVATE_BUS";
// Exit status for a run that could test nothing, distinct from the 0 of a pass and the 1 of a
// failure.
constexpr int skipped = 77;

// Runs the GLib main context (where the store's signals arrive) until the condition holds.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::seconds limit = 20s) {
    // A steady clock keeps the limit independent of changes to the system time. The condition is
    // tried before the deadline, so one that already holds returns at once, and one that is always
    // false turns this function into a plain wait that keeps the main context running.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // FALSE makes the call return when nothing is pending. A blocking call could sleep past
        // the deadline; the pause of 10 ms after it keeps the loop from using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(10000);
    }
    return true;
}

// The provider's dependencies include an automation object, but these tests only read, so both
// requests finish at once without opening anything.
struct NoAutomation final : CalendarAutomating {
    platform::Task<void> openCalendar(CalendarInstant) override { co_return; }
    platform::Task<EventRevealOutcome> reveal(CalendarRevealTarget) override { co_return EventRevealOutcome::dateRevealed; }
};

// Turns a task with a value into a Task<void> that can be spawned, and leaves the value in the
// caller's optional. If the task fails or is cancelled, the exception skips emplace, so the
// optional stays empty and the error shows up in the handle. The optional must outlive the
// coroutine, which holds only a pointer to it.
template <typename T>
platform::Task<void> store(platform::Task<T> task, std::optional<T>* result) {
    result->emplace(co_await std::move(task));
}

CalendarInstant utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0) {
    using namespace std::chrono;
    // The year has to be qualified because the parameter of the same name hides the chrono type.
    // utc(2026, 3, 10, 9) is 09:00 UTC on 10 March 2026, whatever TZ says.
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
}

// Gives each test a fresh calendar on the server that the whole run shares. TearDown releases the
// client objects but does not delete the calendar, so later tests find several calendars called
// "Team" and must go by calendarID_.
class EdsCalendarStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        ASSERT_NE(registry_, nullptr) << (error ? error->message : "no registry");
        // No object and no context are given, so this is a new source that exists only in this
        // process until it is committed, with a generated identifier that is read back below.
        ESource* source = e_source_new(nullptr, nullptr, &error);
        e_source_set_display_name(source, "Team");
        e_source_set_parent(source, "local-stub");
        // Asking for the calendar extension adds it when it is missing, and that is what makes the
        // source a calendar. It also carries the backend name, hence the cast to E_SOURCE_BACKEND.
        auto* extension = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
        e_source_selectable_set_color(extension, "#ff8000");
        ASSERT_TRUE(e_source_registry_commit_source_sync(registry_, source, nullptr, &error))
            << (error ? error->message : "");
        calendarID_ = e_source_get_uid(source);
        // Goes on only once this registry object lists the new source, and turns the main context
        // meanwhile because notices of new sources can arrive there. The lookup returns a
        // reference of its own, which is dropped at once since only its existence matters.
        ASSERT_TRUE(spinUntil([&] {
            ESource* known = e_source_registry_ref_source(registry_, calendarID_.c_str());
            if (known) g_object_unref(known);
            return known != nullptr;
        }));
        // The store starts the calendar's backend on the first connection; on a busy machine that
        // can outlast the bus call, and a second connection finds it running.
        EClient* client = nullptr;
        std::string failures;
        for (int attempt = 0; attempt < 3 && client == nullptr; ++attempt) {
            // GLib expects an empty error pointer at the start of a call, so the message of the
            // previous attempt is cleared first. It has already been copied into failures.
            g_clear_error(&error);
            // The 1 is how many seconds to wait for the backend to report that it is connected.
            client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, &error);
            if (client == nullptr) failures += std::string(error ? error->message : "no client") + "; ";
        }
        g_clear_error(&error);
        ASSERT_NE(client, nullptr) << failures;
        // The cast adds no reference: client_ takes over the one from the connect call, and
        // TearDown releases it.
        client_ = E_CAL_CLIENT(client);
        g_object_unref(source);
    }
    // GoogleTest calls this even when an assertion ended SetUp early, so either pointer may still
    // be null.
    void TearDown() override {
        if (client_) g_object_unref(client_);
        if (registry_) g_object_unref(registry_);
    }

    // Adds one event and returns the identifier the server reports, or an empty string on failure.
    // The check is an EXPECT because ASSERT macros can only be used in functions that return void.
    std::string create(const std::string& ical) {
        GError* error = nullptr;
        ICalComponent* component = i_cal_component_new_from_string(ical.c_str());
        gchar* uid = nullptr;
        EXPECT_TRUE(e_cal_client_create_object_sync(client_, component, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error))
            << (error ? error->message : "");
        g_object_unref(component);
        // Copied before the GLib string is freed. A null pointer must not reach the std::string
        // constructor.
        std::string created = uid ? uid : "";
        g_free(uid);
        return created;
    }

    // Fetches the stored event first and changes only its summary, because the modify call sends
    // the whole component back. Times, location and identifier therefore stay as they were.
    void retitle(const std::string& uid, const char* title) {
        GError* error = nullptr;
        ICalComponent* component = nullptr;
        ASSERT_TRUE(e_cal_client_get_object_sync(client_, uid.c_str(), nullptr, &component, nullptr, &error));
        i_cal_component_set_summary(component, title);
        ASSERT_TRUE(e_cal_client_modify_object_sync(client_, component, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                                    nullptr, &error))
            << (error ? error->message : "");
        g_object_unref(component);
    }

    // Runs the program's queue and the GLib main context (where the store answers) together.
    template <typename Condition>
    bool runUntil(Condition condition, std::chrono::seconds limit = 20s) {
        return spinUntil([&] {
            // The queue runs before the condition is tried, so coroutines woken by the last turn
            // of the main context have moved on by the time it is judged.
            queue_.runUntilIdle();
            return condition();
        }, limit);
    }

    // Drives one provider read to its end and hands over the delivery, or null when the read left
    // no result.
    std::unique_ptr<EventSnapshotDelivery> fetch(CalendarStoreEventProvider& provider, std::vector<DateInterval> intervals) {
        std::optional<std::unique_ptr<EventSnapshotDelivery>> result;
        platform::TaskHandle handle = platform::spawn(queue_, store(provider.fetchSnapshot(std::move(intervals)), &result));
        EXPECT_TRUE(runUntil([&] { return handle.isDone(); }));
        EXPECT_FALSE(handle.error());
        return result ? std::move(*result) : nullptr;
    }

    // The store's occurrences of this calendar's events overlapping the interval.
    std::vector<StoreEvent> readEvents(CalendarStore& eds, DateInterval interval) {
        std::optional<std::vector<StoreEvent>> result;
        // Only supplies a token and is never asked to stop, so the read runs to its end. The
        // calendar identifier passed with it keeps out events that other tests left in their own
        // calendars.
        std::stop_source stop;
        platform::TaskHandle handle =
            platform::spawn(queue_, store(eds.events(interval, {calendarID_}, stop.get_token()), &result));
        EXPECT_TRUE(runUntil([&] { return handle.isDone(); }));
        EXPECT_FALSE(handle.error());
        return result.value_or(std::vector<StoreEvent>{});
    }

    // Spawned work advances only while a test runs this queue, which lets a test stop between two
    // steps and look at the state.
    platform::ManualMainQueue queue_;
    platform::WorkerThreads workers_;
    ESourceRegistry* registry_ = nullptr;
    ECalClient* client_ = nullptr;
    std::string calendarID_;
};

// The reference leads into the delivery's snapshot, so the delivery has to be kept for as long as
// the events are used.
const std::vector<Event>& eventsOf(const std::unique_ptr<EventSnapshotDelivery>& delivery) {
    return delivery->snapshot().events;
}

// Returns the first match as a pointer into the given vector, or null when there is none.
const Event* titled(const std::vector<Event>& events, const std::string& title) {
    for (const Event& event : events) {
        if (event.title == title) return &event;
    }
    return nullptr;
}

TEST_F(EdsCalendarStoreTest, ReadsCalendarsAndEventsBackThroughTheProvider) {
    create("BEGIN:VEVENT\r\nUID:timed-1\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n"
           "SUMMARY:Standup\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\n");
    create("BEGIN:VEVENT\r\nUID:allday-1\r\nDTSTART;VALUE=DATE:20260311\r\nDTEND;VALUE=DATE:20260312\r\n"
           "SUMMARY:Holiday\r\nEND:VEVENT\r\n");
    // Runs from 10 March 22:00 to 12 March 08:00 UTC and so overlaps both intervals asked for
    // below, which meet at midnight on 12 March. It must still be reported once.
    create("BEGIN:VEVENT\r\nUID:multi-1\r\nDTSTART:20260310T220000Z\r\nDTEND:20260312T080000Z\r\n"
           "SUMMARY:Trip\r\nEND:VEVENT\r\n");
    // The four occurrences fall on 2, 9, 16 and 23 March. The intervals cover 9 March up to the
    // start of 17 March, which leaves two of them.
    create("BEGIN:VEVENT\r\nUID:weekly-1\r\nDTSTART:20260302T120000Z\r\nDTEND:20260302T130000Z\r\n"
           "RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Review\r\nEND:VEVENT\r\n");
    create("BEGIN:VEVENT\r\nUID:outside-1\r\nDTSTART:20260401T090000Z\r\nDTEND:20260401T100000Z\r\n"
           "SUMMARY:Later\r\nEND:VEVENT\r\n");

    // The store as the program reaches it: loaded from its module on the first read.
    auto logger = std::make_shared<platform::RecordingLogger>();
    auto lazyStore = std::make_shared<LazyCalendarStore>(platform::edsCalendarStoreLoader(), queue_, workers_, logger);
    CalendarStoreEventProvider provider({lazyStore, std::make_shared<FixedOffsetCalendarDays>(),
                                         std::make_shared<NoAutomation>(), &queue_});
    ASSERT_EQ(provider.accessState(), CalendarAccessState::granted);
    std::optional<std::unique_ptr<EventSnapshotDelivery>> first;
    platform::TaskHandle firstFetch = platform::spawn(
        queue_, store(provider.fetchSnapshot({{utc(2026, 3, 9), utc(2026, 3, 12)}, {utc(2026, 3, 12), utc(2026, 3, 17)}}),
                      &first));
    // Runs only the queue and not the GLib context, so the read gets as far as waiting for the
    // store and no further.
    queue_.runUntilIdle();
    EXPECT_FALSE(firstFetch.isDone()) << "the first read waits for the store on the main loop instead of blocking it";
    ASSERT_TRUE(runUntil([&] { return firstFetch.isDone(); }));
    ASSERT_FALSE(firstFetch.error());
    // The streamed part is evaluated only when the check fails, which is when there is an entry
    // for front() to return.
    EXPECT_TRUE(logger->entries().empty()) << logger->entries().front().message;
    ASSERT_TRUE(first && *first);
    std::unique_ptr<EventSnapshotDelivery> delivery = std::move(*first);

    const auto& calendars = delivery->snapshot().connectedCalendars;
    auto team = std::find_if(calendars.begin(), calendars.end(), [&](const ConnectedCalendar& c) { return c.id == calendarID_; });
    ASSERT_NE(team, calendars.end());
    EXPECT_EQ(team->title, "Team");
    // The colour set as #ff8000 in SetUp: ff is 255/255, 80 is 128/255 and 00 is 0, with full
    // opacity.
    EXPECT_EQ(team->color, (EventColor{1.0, 128 / 255.0, 0.0, 1.0}));

    const std::vector<Event>& events = eventsOf(delivery);
    const Event* standup = titled(events, "Standup");
    ASSERT_TRUE(standup);
    EXPECT_EQ(standup->startDate, utc(2026, 3, 10, 9));
    EXPECT_EQ(standup->endDate, utc(2026, 3, 10, 10));
    EXPECT_EQ(standup->connectedCalendar.id, calendarID_);
    // The event has no link field of its own; the link is found in the LOCATION text.
    ASSERT_TRUE(standup->meetingLink);
    EXPECT_EQ(standup->meetingLink->provider, MeetingProvider::googleMeet);
    const Event* holiday = titled(events, "Holiday");
    ASSERT_TRUE(holiday);
    EXPECT_TRUE(holiday->isAllDay);
    const Event* trip = titled(events, "Trip");
    ASSERT_TRUE(trip) << "a multi-day event crossing both intervals";
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.title == "Trip"; }), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.title == "Review"; }), 2)
        << "the weekly event's occurrences on 9 and 16 March";
    EXPECT_FALSE(titled(events, "Later"));
    delivery->present();

    // The same intervals are read a second time to compare identifiers. events still refers to the
    // first delivery, so that one must stay alive through the loop.
    auto again = fetch(provider, {{utc(2026, 3, 9), utc(2026, 3, 12)}, {utc(2026, 3, 12), utc(2026, 3, 17)}});
    for (const Event& event : events) {
        auto same = std::find_if(eventsOf(again).begin(), eventsOf(again).end(),
                                 [&](const Event& e) { return e.id == event.id; });
        EXPECT_NE(same, eventsOf(again).end()) << event.title << " keeps its identifier";
    }
    again->present();

    std::vector<bool> signals;
    EventChangeStream changes = provider.changes();
    // The lambda captures nothing and takes pointers instead, because a coroutine copies its
    // parameters into its frame while captures stay in the lambda object. It ends when next()
    // yields false.
    auto listen = [](EventChangeStream* stream, std::vector<bool>* seen) -> platform::Task<void> {
        for (;;) {
            bool signalled = co_await stream->next();
            seen->push_back(signalled);
            if (!signalled) co_return;
        }
    };
    platform::spawn(queue_, listen(&changes, &signals));
    // Let the views list what exists before the edit.
    runUntil([] { return false; }, 2s);
    // Signals from the initial listing are dropped so that the count below concerns the edit
    // alone.
    signals.clear();
    retitle("timed-1", "Standup (moved)");
    EXPECT_TRUE(runUntil([&] { return !signals.empty(); }));
    // The wait above ends at the first signal. This extra second gives a duplicate time to arrive,
    // as the comparison would otherwise pass too early.
    runUntil([] { return false; }, 1s);
    EXPECT_EQ(signals, std::vector<bool>{true}) << "one change signal after one edit";
    auto edited = fetch(provider, {{utc(2026, 3, 10), utc(2026, 3, 11)}});
    EXPECT_TRUE(titled(eventsOf(edited), "Standup (moved)"));
}

// Sets TZ for the program (the store and everything else read it) and puts it back at the end.
class ProgramZone {
public:
    explicit ProgramZone(const char* zone) {
        // The value is copied because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        use(zone);
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // not there before is removed rather than set to an empty string.
    ~ProgramZone() { previous_ ? use(previous_->c_str()) : (unsetenv("TZ"), tzset()); }
    // A copy would put the old zone back a second time, at the wrong moment.
    ProgramZone(const ProgramZone&) = delete;
    ProgramZone& operator=(const ProgramZone&) = delete;
    static void use(const char* zone) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new value at once.
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

// Sorted so that comparisons do not depend on the order the store answers in. Repeated titles are
// kept, and an event without a title counts as an empty one, so an unexpected event cannot go
// unnoticed.
std::vector<std::string> titlesOf(const std::vector<StoreEvent>& events) {
    std::vector<std::string> titles;
    for (const StoreEvent& event : events) titles.push_back(event.title.value_or(""));
    std::sort(titles.begin(), titles.end());
    return titles;
}

const StoreEvent* titled(const std::vector<StoreEvent>& events, const std::string& title) {
    for (const StoreEvent& event : events) {
        // The title is optional here, and a missing title equals no string.
        if (event.title == title) return &event;
    }
    return nullptr;
}

// Ordinary iCalendar data in named zones, read while the program runs in a zone that is not UTC
// and then in another one: occurrences near the ends of the asked range, an event across the
// night the clocks go forward, a floating time and an all-day event.
TEST_F(EdsCalendarStoreTest, ReadsOccurrencesOnTheProgramsLocalDays) {
    // Japan is nine hours ahead, so 00:30 on 2 January in Tokyo is 15:30 UTC on 1 January: the UTC
    // date differs from the local one.
    create(
        "BEGIN:VEVENT\r\nUID:tokyo-early\r\nDTSTART;TZID=Asia/Tokyo:20270102T003000\r\n"
        "DTEND;TZID=Asia/Tokyo:20270102T010000\r\nSUMMARY:Early\r\nEND:VEVENT\r\n");
    create(
        "BEGIN:VEVENT\r\nUID:tokyo-noon\r\nDTSTART;TZID=Asia/Tokyo:20270102T120000\r\n"
        "DTEND;TZID=Asia/Tokyo:20270102T130000\r\nSUMMARY:Noon\r\nEND:VEVENT\r\n");
    create(
        "BEGIN:VEVENT\r\nUID:tokyo-late\r\nDTSTART;TZID=Asia/Tokyo:20270102T230000\r\n"
        "DTEND;TZID=Asia/Tokyo:20270102T233000\r\nSUMMARY:Late\r\nEND:VEVENT\r\n");
    // Berlin's clocks jump from 02:00 to 03:00 during this event. It starts at 00:30 UTC and ends
    // at 02:00 UTC, although the wall times are two and a half hours apart.
    create(
        "BEGIN:VEVENT\r\nUID:berlin-night\r\nDTSTART;TZID=Europe/Berlin:20270328T013000\r\n"
        "DTEND;TZID=Europe/Berlin:20270328T040000\r\nSUMMARY:Night shift\r\nEND:VEVENT\r\n");
    create(
        "BEGIN:VEVENT\r\nUID:berlin-weekly\r\nDTSTART;TZID=Europe/Berlin:20270321T013000\r\n"
        "DTEND;TZID=Europe/Berlin:20270321T040000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
        "SUMMARY:Weekly night\r\nEND:VEVENT\r\n");
    // Neither a Z nor a TZID, so the time takes the zone of whoever reads it: 08:00 is 07:00 UTC
    // in Berlin and 13:00 UTC in New York.
    create(
        "BEGIN:VEVENT\r\nUID:floating\r\nDTSTART:20270310T080000\r\nDTEND:20270310T090000\r\n"
        "SUMMARY:Floating\r\nEND:VEVENT\r\n");
    // The end date of an all-day event is exclusive, so this covers 24, 25 and 26 March.
    create(
        "BEGIN:VEVENT\r\nUID:fair\r\nDTSTART;VALUE=DATE:20270324\r\nDTEND;VALUE=DATE:20270327\r\n"
        "SUMMARY:Fair\r\nEND:VEVENT\r\n");
    create(
        "BEGIN:VEVENT\r\nUID:new-york-early\r\nDTSTART;TZID=America/New_York:20270301T003000\r\n"
        "DTEND;TZID=America/New_York:20270301T010000\r\nSUMMARY:New York early\r\nEND:VEVENT\r\n");
    // One store serves all three zones below, so the zone in force at each read has to count, not
    // the one in force when the store was made.
    auto eds = platform::makeEdsCalendarStore();
    auto read = [&](DateInterval interval) { return readEvents(*eds, interval); };
    // The store connects in the background and has nothing to read until it lists a calendar.
    ASSERT_TRUE(runUntil([&] { return !eds->calendars().empty(); }));

    {
        ProgramZone zone("Asia/Tokyo");
        // The December grid ends with Saturday 2 January (Tokyo midnight is 15:00 UTC the day before).
        const auto december = read({utc(2026, 11, 28, 15), utc(2027, 1, 2, 15)});
        EXPECT_EQ(titlesOf(december), (std::vector<std::string>{"Early", "Late", "Noon"}));
        // The comparison of titles has already failed if the event is missing, so a null pointer
        // is simply passed over.
        if (const StoreEvent* late = titled(december, "Late")) {
            EXPECT_EQ(late->startDate, utc(2027, 1, 2, 14));
            EXPECT_EQ(late->endDate, utc(2027, 1, 2, 14, 30));
        }
    }
    {
        ProgramZone zone("Europe/Berlin");
        // March 2027's grid in Berlin: Sunday 28 February to Saturday 3 April.
        const auto march = read({utc(2027, 2, 27, 23), utc(2027, 4, 2, 22)});
        EXPECT_EQ(titlesOf(march), (std::vector<std::string>{"Fair", "Floating", "New York early", "Night shift",
                                                             "Weekly night", "Weekly night"}));
        const StoreEvent* night = titled(march, "Night shift");
        ASSERT_TRUE(night);
        EXPECT_EQ(night->startDate, utc(2027, 3, 28, 0, 30)) << "01:30 CET";
        EXPECT_EQ(night->endDate, utc(2027, 3, 28, 2)) << "04:00 CEST, an hour and a half later";
        int weeklyOnTheNight = 0;
        // Walks all the events because titled() stops at the first match and there are two with
        // this title. The counter shows that the check inside really ran.
        for (const StoreEvent& event : march) {
            if (event.title == "Weekly night" && event.startDate == utc(2027, 3, 28, 0, 30)) {
                ++weeklyOnTheNight;
                // iCalendar gives every occurrence the event's exact length: two and a half hours
                // (01:30 to 04:00 CET on 21 March), so 05:00 CEST.
                EXPECT_EQ(event.endDate, utc(2027, 3, 28, 3)) << "the same exact length as on 21 March";
            }
        }
        EXPECT_EQ(weeklyOnTheNight, 1);
        const StoreEvent* floating = titled(march, "Floating");
        ASSERT_TRUE(floating);
        EXPECT_EQ(floating->startDate, utc(2027, 3, 10, 7)) << "08:00 on the program's clock";
        const StoreEvent* fair = titled(march, "Fair");
        ASSERT_TRUE(fair);
        EXPECT_TRUE(fair->isAllDay);
        EXPECT_EQ(fair->startDate, utc(2027, 3, 23, 23)) << "Berlin's midnight starting 24 March";
        EXPECT_EQ(fair->endDate, utc(2027, 3, 26, 23)) << "Berlin's midnight ending 26 March";

        // A Berlin range ending at midnight keeps an event in its last two hours.
        create(
            "BEGIN:VEVENT\r\nUID:berlin-last\r\nDTSTART;TZID=Europe/Berlin:20270402T223000\r\n"
            "DTEND;TZID=Europe/Berlin:20270402T233000\r\nSUMMARY:Last hours\r\nEND:VEVENT\r\n");
        // The temporary vector lives until the end of the whole expression, so the returned
        // pointer can still be tested here.
        EXPECT_TRUE(titled(read({utc(2027, 4, 1, 22), utc(2027, 4, 2, 22)}), "Last hours"));
    }
    {
        ProgramZone zone("America/New_York");
        // A New York range starting at midnight keeps an event in its first hours.
        const auto first = read({utc(2027, 3, 1, 5), utc(2027, 3, 2, 5)});
        EXPECT_EQ(titlesOf(first), (std::vector<std::string>{"New York early"}));
        const auto floating = read({utc(2027, 3, 10, 5), utc(2027, 3, 11, 5)});
        ASSERT_EQ(titlesOf(floating), (std::vector<std::string>{"Floating"}));
        EXPECT_EQ(floating.front().startDate, utc(2027, 3, 10, 13)) << "the same floating 08:00, now in New York";
        // Berlin's night of the change read from a zone without a change that night.
        const auto night = read({utc(2027, 3, 27, 12), utc(2027, 3, 28, 12)});
        const StoreEvent* shift = titled(night, "Night shift");
        ASSERT_TRUE(shift);
        EXPECT_EQ(shift->endDate, utc(2027, 3, 28, 2));
    }
}

// Takes the plain count of seconds, so the expected moments do not go through any conversion of
// zones or dates.
CalendarInstant unixTime(std::int64_t seconds) {
    return CalendarInstant(std::chrono::seconds(seconds));
}

// Days whose midnight a clock change skips, read in their own zone: an all-day event starts at
// the day's first moment (01:00, as `zdump -v` lists it) and is not on the evening before, and a
// floating 00:30 is read with the offset before the change, as iCalendar reads a skipped time.
TEST_F(EdsCalendarStoreTest, DatesAndFloatingTimesOnADayWhoseMidnightIsSkipped) {
    // firstMoment is the instant of the clock change and nextDay the local midnight that follows.
    // The day lasts 23 hours: Santiago's runs from 04:00 UTC on 7 September to 03:00 UTC on 8
    // September.
    struct Case {
        const char* zone;
        const char* date;
        CalendarInstant firstMoment;
        CalendarInstant nextDay;
    };
    const Case cases[] = {
        {"America/Santiago", "20250907", unixTime(1757217600), utc(2025, 9, 8, 3)},  // Sep 7 04:00:00 2025 UT
        {"Atlantic/Azores", "20250330", unixTime(1743296400), utc(2025, 3, 31)},     // Mar 30 01:00:00 2025 UT
        {"America/Havana", "20250309", unixTime(1741496400), utc(2025, 3, 10, 4)},   // Mar 9 05:00:00 2025 UT
    };
    for (const Case& c : cases) {
        const std::string day = c.date;
        // Adding 1 to the date as a number works only while the next day is in the same month, as
        // with 20250330 and 20250331. A case on the last day of a month would need another way.
        const std::string next = std::to_string(std::stoi(day) + 1);
        create("BEGIN:VEVENT\r\nUID:all-day-" + day + "\r\nDTSTART;VALUE=DATE:" + day + "\r\nDTEND;VALUE=DATE:" + next +
               "\r\nSUMMARY:All day " + c.zone + "\r\nEND:VEVENT\r\n");
        create("BEGIN:VEVENT\r\nUID:floating-" + day + "\r\nDTSTART:" + day + "T003000\r\nDTEND:" + day +
               "T023000\r\nSUMMARY:Floating " + c.zone + "\r\nEND:VEVENT\r\n");
    }
    auto eds = platform::makeEdsCalendarStore();
    ASSERT_TRUE(runUntil([&] { return !eds->calendars().empty(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ProgramZone zone(c.zone);
        // All the events exist while each zone is read, so the titles carry the zone name to tell
        // them apart.
        const std::string allDay = std::string("All day ") + c.zone;
        const std::string floating = std::string("Floating ") + c.zone;
        // The range ends exactly at the day's first moment, so an event placed even an hour too
        // early would overlap it and be found.
        EXPECT_FALSE(titled(readEvents(*eds, {c.firstMoment - 23h, c.firstMoment}), allDay)) << "not on the evening before";
        const auto events = readEvents(*eds, {c.firstMoment, c.nextDay});
        const StoreEvent* event = titled(events, allDay);
        ASSERT_TRUE(event);
        EXPECT_TRUE(event->isAllDay);
        EXPECT_EQ(event->startDate, c.firstMoment);
        EXPECT_EQ(event->endDate, c.nextDay);
        const StoreEvent* early = titled(events, floating);
        ASSERT_TRUE(early);
        // In Santiago 00:30 at the old offset of -4 is 04:30 UTC, 30 minutes after the change at
        // 04:00 UTC. The end, 02:30 at the new offset of -3, is 05:30 UTC, 90 minutes after it.
        EXPECT_EQ(early->startDate, c.firstMoment + 30min) << "00:30 read with the offset before the change";
        EXPECT_EQ(early->endDate, c.firstMoment + 90min) << "02:30, after the change";
    }
}

// A monthly event at 02:30 Berlin time on the last Sunday: each occurrence is its own date at
// 02:30 in Berlin, as iCalendar expands it. In March 02:30 is skipped and read with the offset
// before the change (03:30 CEST); April is 02:30 again; October's 02:30 happens twice and is the
// first one, in summer time. The expected instants are Python's zoneinfo with fold=0.
TEST_F(EdsCalendarStoreTest, RecurrencesKeepTheirWallTimeAcrossClockChanges) {
    // Eleven last Sundays from 31 January lead to 28 November, so the series passes both clock
    // changes of 2027.
    create(
        "BEGIN:VEVENT\r\nUID:last-sunday\r\nDTSTART;TZID=Europe/Berlin:20270131T023000\r\n"
        "DTEND;TZID=Europe/Berlin:20270131T030000\r\nRRULE:FREQ=MONTHLY;BYDAY=-1SU;COUNT=11\r\n"
        "SUMMARY:Last Sunday\r\nEND:VEVENT\r\n");
    auto eds = platform::makeEdsCalendarStore();
    ASSERT_TRUE(runUntil([&] { return !eds->calendars().empty(); }));
    // The event names its own zone, so the program's zone must make no difference to the instants.
    for (const char* programZone : {"Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(programZone);
        ProgramZone zone(programZone);
        const auto events = readEvents(*eds, {utc(2027, 1, 1), utc(2028, 1, 1)});
        std::vector<CalendarInstant> starts;
        for (const StoreEvent& event : events) {
            // Also drops occurrences without a start, since the start is dereferenced below. One
            // that is missing for that reason still fails the comparison at the end.
            if (event.title != "Last Sunday" || !event.startDate) continue;
            starts.push_back(*event.startDate);
            EXPECT_EQ(event.endDate, *event.startDate + 30min);
        }
        std::sort(starts.begin(), starts.end());
        // Berlin's 02:30 is 01:30 UTC in winter and 00:30 UTC in summer. On 28 March the winter
        // offset still applies, which gives 01:30 UTC.
        const std::vector<CalendarInstant> expected{
            utc(2027, 1, 31, 1, 30), utc(2027, 2, 28, 1, 30), utc(2027, 3, 28, 1, 30),  // 03:30 CEST
            utc(2027, 4, 25, 0, 30),                                                    // 02:30 CEST
            utc(2027, 5, 30, 0, 30), utc(2027, 6, 27, 0, 30), utc(2027, 7, 25, 0, 30), utc(2027, 8, 29, 0, 30),
            utc(2027, 9, 26, 0, 30), utc(2027, 10, 31, 0, 30),  // the first 02:30, in CEST
            utc(2027, 11, 28, 1, 30)};
        EXPECT_EQ(starts, expected);
    }
}

// What the popover does when a newer refresh supersedes one the store has not answered yet, and
// what happens when the program drops the provider while the store still works on a read.
TEST_F(EdsCalendarStoreTest, SupersededAndOrphanedReadsEndWithoutADelivery) {
    create("BEGIN:VEVENT\r\nUID:timed-2\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n"
           "SUMMARY:Planning\r\nEND:VEVENT\r\n");
    const std::vector<DateInterval> day{{utc(2026, 3, 10), utc(2026, 3, 11)}};
    auto provider = std::make_unique<CalendarStoreEventProvider>(CalendarStoreEventProvider::Dependencies{
        platform::makeEdsCalendarStore(), std::make_shared<FixedOffsetCalendarDays>(), std::make_shared<NoAutomation>(),
        &queue_});

    std::optional<std::unique_ptr<EventSnapshotDelivery>> superseded;
    std::optional<std::unique_ptr<EventSnapshotDelivery>> newer;
    platform::TaskHandle supersededFetch = platform::spawn(queue_, store(provider->fetchSnapshot(day), &superseded));
    // Lets the first read get under way, so that the cancellation meets a read in progress rather
    // than one that never began.
    queue_.runUntilIdle();
    supersededFetch.cancel();
    platform::TaskHandle newerFetch = platform::spawn(queue_, store(provider->fetchSnapshot(day), &newer));
    // Waits for both handles: the cancelled read has to come to an end as well, not just the newer
    // one.
    ASSERT_TRUE(runUntil([&] { return supersededFetch.isDone() && newerFetch.isDone(); }));
    EXPECT_FALSE(superseded);
    EXPECT_THROW(std::rethrow_exception(supersededFetch.error()), platform::TaskCancelled);
    ASSERT_TRUE(newer && *newer);
    EXPECT_TRUE(titled(eventsOf(*newer), "Planning"));
    (*newer)->present();

    // A provider of its own, so its store connects afresh and the read is still pending when
    // the provider goes; the store's answers that come afterwards find nothing left to call.
    provider = std::make_unique<CalendarStoreEventProvider>(CalendarStoreEventProvider::Dependencies{
        platform::makeEdsCalendarStore(), std::make_shared<FixedOffsetCalendarDays>(), std::make_shared<NoAutomation>(),
        &queue_});
    std::optional<std::unique_ptr<EventSnapshotDelivery>> orphaned;
    platform::TaskHandle orphanedFetch = platform::spawn(queue_, store(provider->fetchSnapshot(day), &orphaned));
    queue_.runUntilIdle();
    // If the read were already done, dropping the provider would prove nothing, so the test stops
    // here in that case.
    ASSERT_FALSE(orphanedFetch.isDone());
    provider.reset();
    ASSERT_TRUE(runUntil([&] { return orphanedFetch.isDone(); }));
    EXPECT_FALSE(orphaned);
    EXPECT_THROW(std::rethrow_exception(orphanedFetch.error()), platform::TaskCancelled);
    // A plain wait of two seconds that keeps the queue and the main context turning, so late
    // answers from the store arrive while the test can still notice a bad call.
    runUntil([] { return false; }, 2s);
}

// Re-runs this binary on a private session bus with a fresh home, so the store's services start
// for it alone and nothing of the user's calendars is touched.
int runOnPrivateBus(char* self, int argc, char** argv) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six
    // X characters in place.
    char home[] = "/tmp/pelorix-eds-XXXXXX";
    if (mkdtemp(home) == nullptr) {
        std::cerr << "cannot create a private home\n";
        return 1;
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        std::string path = std::string(home) + "/" + name;
        std::filesystem::create_directories(path);
        // The folder for XDG_RUNTIME_DIR must be accessible to its owner alone; the others get the
        // same permissions.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        setenv(name, path.c_str(), 1);
    }
    setenv(privateBusMarker, "1", 1);
    // The double dash ends the options of dbus-run-session, so arguments such as a test filter
    // reach this program untouched.
    std::vector<char*> arguments{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), self};
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    // execvp finds the end of the argument list by this null pointer.
    arguments.push_back(nullptr);
    // On success this replaces the process and does not return, so the lines after it run only
    // when the command could not be started.
    execvp("dbus-run-session", arguments.data());
    std::cout << "SKIPPED: dbus-run-session is not installed, so no private session bus for the calendar store\n";
    return skipped;
}

}  // namespace

// The first run only restarts the program on a private bus. The second one tries to reach the
// source registry before any test starts, because without that service each fixture would fail in
// SetUp instead of the run being reported as skipped.
int main(int argc, char** argv) {
    if (std::getenv(privateBusMarker) == nullptr) {
        return runOnPrivateBus(argv[0], argc, argv);
    }
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (registry == nullptr) {
        std::cout << "SKIPPED: the calendar store's services do not run here ("
                  << (error ? error->message : "no source registry") << ")\n";
        return skipped;
    }
    // This connection was only a trial; each test opens its own.
    g_object_unref(registry);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

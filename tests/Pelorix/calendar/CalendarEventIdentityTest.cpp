/*
 * Pins down three decisions about an event's identity: whether it counts as spanning several days,
 * which lookup finds it again, and whether a list of candidates settles on one event reference.
 * Identities come from two small builders with times in minutes, and single fields are then
 * altered so that a case departs from the plain match in a known way. Days are cut by one shared
 * `FixedOffsetCalendarDays`.
 */
#include "Pelorix/calendar/CalendarEventIdentity.h"

#include <gtest/gtest.h>

#include <vector>

#include "CalendarTestSupport.h"

using namespace pelorix;
using namespace pelorix::calendar_test;
using namespace std::chrono_literals;

namespace {

constexpr int hour = 60;
constexpr int day = 24 * hour;

// The identifiers are constants, so two results differ only in their times and the all-day flag
// until a test changes a field.
CalendarEventIdentity oneOff(int from, int to, bool allDay = false) {
    CalendarEventIdentity identity;
    identity.eventIdentifier = "ev";
    identity.calendarItemIdentifier = "item";
    identity.externalIdentifier = "uid";
    identity.connectedCalendarIdentifier = "cal";
    identity.startDate = at(from);
    identity.endDate = at(to);
    identity.isAllDay = allDay;
    return identity;
}

CalendarEventIdentity occurrence(int from, int to) {
    CalendarEventIdentity identity = oneOff(from, to);
    identity.isRecurring = true;
    // Equal to the start, which describes an occurrence that has not been moved.
    identity.occurrenceDate = at(from);
    return identity;
}

const FixedOffsetCalendarDays utc;

TEST(CalendarEventIdentityTest, SpansMultipleDaysOnlyWhenItsLastCoveredInstantIsOnALaterDay) {
    struct Case {
        const char* name;
        CalendarEventIdentity identity;
        bool expected;
    };
    // The end is exclusive. 10:00 to midnight ends at minute 1440, which belongs to the next day,
    // but the last covered instant is still on the first; all-day 0 to 2880 reaches into the
    // second day. An event of no length stays on one day, and a recurring one yields true even for
    // 09:00-10:00.
    const std::vector<Case> cases = {
        {"09:00-10:00", oneOff(9 * hour, 10 * hour), false},
        {"23:00-01:00 next day", oneOff(23 * hour, day + hour), true},
        {"10:00 to next midnight", oneOff(10 * hour, day), false},
        {"one all-day day", oneOff(0, day, true), false},
        {"two all-day days", oneOff(0, 2 * day, true), true},
        {"end equals start", oneOff(10 * hour, 10 * hour), false},
        {"recurring", occurrence(9 * hour, 10 * hour), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.identity.spansMultipleDays(utc), c.expected) << c.name;
    }
}

TEST(CalendarEventIdentityTest, LookupNeedsAnExternalIdentifierAndCoversTheOccurrenceAndStartDays) {
    CalendarEventIdentity noUid = oneOff(0, 60);
    noUid.externalIdentifier.reset();
    EXPECT_FALSE(CalendarEventLookup::forIdentity(noUid, utc));

    // A one-off lookup carries no day intervals; uid and calendar are enough.
    EXPECT_EQ(CalendarEventLookup::forIdentity(oneOff(0, 60), utc),
              (CalendarEventLookup{CalendarEventLookup::Kind::oneOff, "uid", "cal", {}}));

    // The occurrence belongs to minute 2040 but now starts at 3480, one day later. The lookup
    // therefore covers two whole days, 1440-2880 and 2880-4320, with the occurrence day first.
    CalendarEventIdentity movedOccurrence = occurrence(2 * day + 10 * hour, 2 * day + 11 * hour);
    movedOccurrence.occurrenceDate = at(day + 10 * hour);
    EXPECT_EQ(CalendarEventLookup::forIdentity(movedOccurrence, utc),
              (CalendarEventLookup{CalendarEventLookup::Kind::occurrence, "uid", "cal",
                                   {span(day, 2 * day), span(2 * day, 3 * day)}}));
    // The uid is still there, but for a recurring event the missing occurrence date is enough to
    // give no lookup.
    CalendarEventIdentity withoutOccurrence = occurrence(0, 60);
    withoutOccurrence.occurrenceDate.reset();
    EXPECT_FALSE(CalendarEventLookup::forIdentity(withoutOccurrence, utc));
}

TEST(CalendarEventIdentityTest, ResolvesAReferenceOnlyForOnePlainlyMatchingCandidate) {
    const CalendarEventIdentity timed = oneOff(10 * hour, 11 * hour);
    const CalendarEventIdentity allDay = oneOff(0, day, true);
    CalendarEventIdentity allDayEndMoved = allDay;
    // Minute 1740 instead of 1440. Both fall on the same day, and the end of an all-day event is
    // matched by day.
    allDayEndMoved.endDate = at(day + 5 * hour);
    allDayEndMoved.startDate = at(0);
    CalendarEventIdentity timedEndMoved = timed;
    timedEndMoved.endDate += 1s;
    // The same uid in another calendar must be passed over, not counted as a second match.
    CalendarEventIdentity otherCalendar = timed;
    otherCalendar.connectedCalendarIdentifier = "other";
    CalendarEventIdentity detached = timed;
    detached.isDetached = true;
    // Equal to `timed` except for the event identifier, which makes it a second event and not a
    // repeated listing.
    CalendarEventIdentity otherCopy = timed;
    otherCopy.eventIdentifier = "ev2";
    struct Case {
        const char* name;
        CalendarEventIdentity located;
        std::vector<CalendarEventIdentity> candidates;
        bool resolves;
    };
    // Two distinct matches give no reference at all, so the order of the list cannot decide which
    // event is meant.
    const std::vector<Case> cases = {
        {"the same event", timed, {timed, otherCalendar}, true},
        {"listed twice counts once", timed, {timed, timed}, true},
        {"two events share the uid", timed, {timed, otherCopy}, false},
        {"no candidate", timed, {}, false},
        {"all-day end moved within its day", allDay, {allDayEndMoved}, true},
        {"timed end moved by a second", timed, {timedEndMoved}, false},
        {"detached copy", timed, {detached}, false},
        {"recurring occurrence", occurrence(0, 60), {occurrence(0, 60)}, true},
        {"recurring, other occurrence", occurrence(0, 60), {occurrence(day, day + 60)}, false},
    };
    for (const Case& c : cases) {
        std::optional<CalendarEventReference> reference = resolveEventReference(c.candidates, {c.located}, utc);
        EXPECT_EQ(reference.has_value(), c.resolves) << c.name;
        if (reference) {
            EXPECT_EQ(*reference, (CalendarEventReference{"uid", "cal"})) << c.name;
        }
    }
}

}  // namespace

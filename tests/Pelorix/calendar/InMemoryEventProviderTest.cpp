#include "Pelorix/calendar/InMemoryEventProvider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarTestSupport.h"
#include "Pelorix/calendar/UnavailableEventProvider.h"
#include "platform/ManualMainQueue.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

std::vector<std::string> idsOf(const std::vector<Event>& events) {
    std::vector<std::string> ids;
    for (const Event& event : events) {
        ids.push_back(event.id);
    }
    return ids;
}

struct InMemoryEventProviderTest : testing::Test {
    platform::ManualMainQueue queue;
};

TEST_F(InMemoryEventProviderTest, TakesEventsOverlappingAnyIntervalOnceInStoredOrder) {
    // Events: a [0,60) b [60,120) c [100,200) d [200,300) e [50,250)
    InMemoryEventProvider provider({eventBetween("a", 0, 60), eventBetween("b", 60, 120), eventBetween("c", 100, 200),
                                    eventBetween("d", 200, 300), eventBetween("e", 50, 250)});
    struct Case {
        const char* name;
        std::vector<DateInterval> intervals;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no intervals", {}, {}},
        {"ends at the interval's start or starts at its end is out", {span(60, 100)}, {"b", "e"}},
        {"two intervals overlapping one event take it once", {span(110, 150), span(150, 210)}, {"b", "c", "d", "e"}},
        {"order of intervals does not reorder events", {span(250, 260), span(0, 1)}, {"a", "d"}},
    };
    for (const Case& c : cases) {
        auto delivery = runToEnd(queue, provider.fetchSnapshot(c.intervals));
        EXPECT_EQ(idsOf(delivery->snapshot().events), c.expected) << c.name;
        EXPECT_EQ(delivery->snapshot().connectedCalendars, provider.snapshot().connectedCalendars) << c.name;
    }
}

TEST_F(InMemoryEventProviderTest, DerivesCalendarsFromEventsFirstRecordWinning) {
    InMemoryEventProvider provider({eventBetween("a", 0, 1, calendarNamed("home", "Home")),
                                    eventBetween("b", 0, 1, calendarNamed("work", "Work")),
                                    eventBetween("c", 0, 1, calendarNamed("home", "Renamed"))});
    EXPECT_EQ(provider.snapshot().connectedCalendars,
              (std::vector<ConnectedCalendar>{calendarNamed("home", "Home"), calendarNamed("work", "Work")}));

    InMemoryEventProvider given({eventBetween("a", 0, 1)}, std::vector<ConnectedCalendar>{calendarNamed("other")});
    auto delivery = runToEnd(queue, given.fetchSnapshot(std::vector<DateInterval>{}));
    EXPECT_TRUE(delivery->snapshot().events.empty());
    EXPECT_EQ(delivery->snapshot().connectedCalendars, std::vector<ConnectedCalendar>{calendarNamed("other")});
}

TEST_F(InMemoryEventProviderTest, IsAlwaysGrantedAndItsChangeStreamEndsAtOnce) {
    InMemoryEventProvider provider({});
    EXPECT_EQ(provider.accessState(), CalendarAccessState::granted);
    EXPECT_TRUE(runToEnd(queue, provider.requestAccess()));
    EventChangeStream changes = provider.changes();
    EXPECT_FALSE(runToEnd(queue, changes.next()));
    EXPECT_EQ(idsOf(runToEnd(queue, InMemoryEventProvider({eventBetween("a", 0, 10)}).fetchEvents(span(5, 6)))),
              std::vector<std::string>{"a"});
}

TEST_F(InMemoryEventProviderTest, UnavailableStoreIsDeniedAndFetchFailsWithAccessDenied) {
    UnavailableEventProvider provider;
    EXPECT_EQ(provider.accessState(), CalendarAccessState::denied);
    EXPECT_FALSE(runToEnd(queue, provider.requestAccess()));
    try {
        runToEnd(queue, provider.fetchSnapshot(span(0, 10)));
        ADD_FAILURE() << "fetch succeeded";
    } catch (const EventProviderFailure& failure) {
        EXPECT_EQ(failure.error, EventProviderError::accessDenied);
    }
}

}  // namespace

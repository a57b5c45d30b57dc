#include "Pelorix/calendar/EventLocatorStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarTestSupport.h"

using namespace pelorix;
using namespace pelorix::calendar_test;

namespace {

EventLocator locatorAt(std::string uid, int from, int to = -1) {
    CalendarEventIdentity identity;
    identity.eventIdentifier = uid;
    identity.calendarItemIdentifier = uid;
    identity.externalIdentifier = uid;
    identity.connectedCalendarIdentifier = "cal";
    identity.startDate = at(from);
    identity.endDate = at(to < 0 ? from + 60 : to);
    return {identity};
}

struct EventLocatorStoreTest : testing::Test {
    int issued = 0;
    EventLocatorStore store{[this] { return "id-" + std::to_string(++issued); }};
    const EventLocator a = locatorAt("a", 0);
    const EventLocator b = locatorAt("b", 60);
    const EventLocator c = locatorAt("c", 120);
};

TEST_F(EventLocatorStoreTest, TwoPendingFetchesShareAnIdentifierUntilBothAreDiscarded) {
    auto first = store.registerLocators({a});
    auto second = store.registerLocators({a});
    EXPECT_EQ(first, second);
    store.finish(first, EventSnapshotDisposition::discarded);
    EXPECT_TRUE(store.locator(first[0]).has_value());
    store.finish(second, EventSnapshotDisposition::discarded);
    EXPECT_FALSE(store.locator(first[0]).has_value());
    EXPECT_EQ(store.registerLocators({a}), std::vector<std::string>{"id-2"}) << "a forgotten event gets a new id";
}

TEST_F(EventLocatorStoreTest, PresentedSnapshotKeepsItsIdentifiersAndTheNextOneReplacesThem) {
    auto first = store.registerLocators({a, b});
    store.finish(first, EventSnapshotDisposition::presented);
    auto second = store.registerLocators({b, c});
    EXPECT_EQ(second[0], first[1]) << "b keeps its id across fetches";
    EXPECT_TRUE(store.locator(first[0]).has_value()) << "a is still on screen";
    store.finish(second, EventSnapshotDisposition::presented);
    EXPECT_FALSE(store.locator(first[0]).has_value()) << "a left the screen";
    EXPECT_EQ(store.locator(second[0]), b);
    EXPECT_EQ(store.locator(second[1]), c);

    auto stale = store.registerLocators({a});
    store.finish(stale, EventSnapshotDisposition::discarded);
    EXPECT_FALSE(store.locator(stale[0]).has_value()) << "only in a discarded fetch";
    EXPECT_EQ(store.locator(second[0]), b);

    auto empty = store.registerLocators({});
    store.finish(empty, EventSnapshotDisposition::presented);
    EXPECT_EQ(store.issuedCount(), 0u) << "presenting nothing forgets everything no delivery holds";
}

TEST_F(EventLocatorStoreTest, ListedTwiceInOneFetchCountsOnceAndAMovedEventIsNew) {
    auto ids = store.registerLocators({a, a});
    EXPECT_EQ(ids[0], ids[1]);
    auto moved = store.registerLocators({locatorAt("a", 30)});
    EXPECT_NE(moved[0], ids[0]);
    store.finish(ids, EventSnapshotDisposition::discarded);
    EXPECT_FALSE(store.locator(ids[0]).has_value()) << "one finish released the one count";
    EXPECT_TRUE(store.locator(moved[0]).has_value());
    store.finish(ids, EventSnapshotDisposition::presented);  // already pruned: skipped
    store.finish(moved, EventSnapshotDisposition::discarded);
    EXPECT_EQ(store.issuedCount(), 0u);
}

}  // namespace

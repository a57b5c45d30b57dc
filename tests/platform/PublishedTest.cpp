#include "platform/Published.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace pelorix::platform;

namespace {

TEST(PublishedTest, SubscribeDeliversTheCurrentValueAtOnceThenEveryChange) {
    Published<std::string> name{"a"};
    std::vector<std::string> seen;
    auto subscription = name.subscribe([&](const std::string& v) { seen.push_back(v); });
    name.set("b");
    name.set("b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(name.value(), "b");
}

TEST(PublishedTest, SubscribersHearTheNewValueBeforeItIsStored) {
    Published<int> count{1};
    std::vector<std::pair<int, int>> seen;  // (delivered, stored at the time)
    auto subscription = count.subscribe([&](const int& v) { seen.emplace_back(v, count.value()); });
    count.set(2);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_EQ(count.value(), 2);
}

// update() keeps set()'s promise while anyone listens, and without listeners changes the stored
// value itself: the buffer of a large value is not copied.
TEST(PublishedTest, UpdateChangesInPlaceOnlyWhileNobodyListens) {
    Published<std::vector<int>> history{std::vector<int>{1, 2}};
    const int* storage = history.value().data();
    history.update([](std::vector<int>& v) { v[0] = 7; });
    EXPECT_EQ(history.value(), (std::vector<int>{7, 2}));
    EXPECT_EQ(history.value().data(), storage);

    std::vector<std::pair<std::vector<int>, std::vector<int>>> seen;  // (delivered, stored at the time)
    auto subscription = history.subscribe([&](const std::vector<int>& v) { seen.emplace_back(v, history.value()); });
    history.update([](std::vector<int>& v) { v.push_back(3); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, (std::vector<int>{7, 2, 3}));
    EXPECT_EQ(seen[1].second, (std::vector<int>{7, 2}));
    EXPECT_EQ(history.value(), (std::vector<int>{7, 2, 3}));

    subscription.cancel();
    history.update([](std::vector<int>& v) { v.pop_back(); });
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(history.value(), (std::vector<int>{7, 2}));
}

TEST(PublishedTest, DestroyingOrCancellingTheSubscriptionStopsDelivery) {
    Published<int> count{0};
    int calls = 0;
    {
        auto subscription = count.subscribe([&](const int&) { ++calls; });
        count.set(1);
    }
    count.set(2);
    auto again = count.subscribe([&](const int&) { ++calls; });
    again.cancel();
    count.set(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(count.subscriberCount(), 0u);
}

TEST(PublishedTest, SubscriberMayUnsubscribeItselfAndOthersDuringDelivery) {
    Published<int> count{0};
    std::vector<std::string> calls;
    Subscription first, second, third;
    first = count.subscribe([&](const int& v) {
        calls.push_back("first" + std::to_string(v));
        if (v == 1) {
            first.cancel();
            second.cancel();
        }
    });
    second = count.subscribe([&](const int& v) { calls.push_back("second" + std::to_string(v)); });
    third = count.subscribe([&](const int& v) { calls.push_back("third" + std::to_string(v)); });
    calls.clear();
    count.set(1);
    count.set(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "third1", "third2"}));
}

TEST(PublishedTest, SubscriptionOutlivingThePublishedIsHarmless) {
    std::optional<Subscription> subscription;
    {
        Published<int> count{0};
        subscription.emplace(count.subscribe([](const int&) {}));
    }
    subscription->cancel();
    subscription.reset();
}

TEST(PublishedTest, SubscriberMayDestroyThePublishedDuringDelivery) {
    auto owner = std::make_unique<Published<int>>(0);
    int laterCalls = 0;
    auto destroyer = owner->subscribe([&](const int& v) {
        if (v == 1) {
            owner.reset();
        }
    });
    auto later = owner->subscribe([&](const int& v) { laterCalls += v; });
    owner->set(1);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(laterCalls, 0);
}

}  // namespace

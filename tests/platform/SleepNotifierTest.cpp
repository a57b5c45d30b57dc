/*
 * Checks that observers hear simulated sleep and wake events for as long as their subscription
 * lasts.
 */
#include "platform/SleepNotifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelorix::platform;

namespace {

TEST(SleepNotifierTest, ObserversHearSleepAndWakeUntilTheirSubscriptionEnds) {
    FakeSleepNotifier notifier;
    std::vector<std::string> heard;
    auto sleeping = notifier.onWillSleep([&] { heard.push_back("sleep"); });
    {
        auto waking = notifier.onDidWake([&] { heard.push_back("wake"); });
        notifier.simulateWillSleep();
        notifier.simulateDidWake();
    }
    // waking ended with its scope and sleeping ends by cancel(), so neither of the two later
    // events is heard.
    notifier.simulateDidWake();
    sleeping.cancel();
    notifier.simulateWillSleep();
    EXPECT_EQ(heard, (std::vector<std::string>{"sleep", "wake"}));
}

}  // namespace

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pelorix::platform;

namespace {

const std::string preferenceChanged = "Pelorix.productTelemetryPreferenceDidChange";

TEST(NotificationCenterTest, DeliversByNameAndOptionallyBySender) {
    NotificationCenter center;
    int telemetry = 0, other = 0;
    std::vector<const void*> filteredSenders;
    auto any = center.observe(preferenceChanged, [&](const Notification& n) {
        EXPECT_EQ(n.name, preferenceChanged);
        ++telemetry;
    });
    auto unrelated = center.observe("Pelorix.other", [&](const Notification&) { ++other; });
    int senderA = 0, senderB = 0;
    auto filtered = center.observe(preferenceChanged, &senderA,
                                   [&](const Notification& n) { filteredSenders.push_back(n.sender); });
    center.post(preferenceChanged, &senderA);
    center.post(preferenceChanged, &senderB);
    center.post(preferenceChanged);
    center.post("Pelorix.nobody");
    EXPECT_EQ(telemetry, 3);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(filteredSenders, (std::vector<const void*>{&senderA}));
}

TEST(NotificationCenterTest, ObserverMayRemoveItselfDuringAPostAndTokensOutliveTheCenter) {
    auto center = std::make_unique<NotificationCenter>();
    std::vector<std::string> calls;
    Subscription once, always;
    once = center->observe(preferenceChanged, [&](const Notification&) {
        calls.push_back("once");
        once.cancel();
    });
    always = center->observe(preferenceChanged, [&](const Notification&) { calls.push_back("always"); });
    center->post(preferenceChanged);
    center->post(preferenceChanged);
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "always", "always"}));
    center.reset();
    always.cancel();
}

}  // namespace

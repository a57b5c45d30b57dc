#include "platform/qt/PortalReduceMotionSetting.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <vector>

#include "tests/support/FakeSettingsPortal.h"

using namespace pelorix::platform;

namespace {

TEST(PortalReduceMotionSetting, WithoutABusAnimationsStayOn) {
    QDBusConnection nowhere("pelorix-no-session-bus");
    ASSERT_FALSE(nowhere.isConnected());
    PortalReduceMotionSetting setting(nowhere);
    EXPECT_FALSE(setting.isListening());
    EXPECT_FALSE(setting.reduceMotion().value());
}

TEST(PortalReduceMotionSetting, FollowsTheDesktopsAnimationsSwitch) {
    // Animations switched off on the desktop: reduce motion, read at start.
    PortalOnPrivateBus portal({{{"org.gnome.desktop.interface", "enable-animations"}, false}});
    if (!portal.isBusRunning()) GTEST_SKIP() << "needs program dbus-daemon: no private bus started";
    ASSERT_TRUE(portal.isServing());
    PortalReduceMotionSetting setting(portal.listener());
    ASSERT_TRUE(setting.isListening());
    std::vector<bool> heard;
    auto subscription = setting.reduceMotion().subscribe([&](const bool& reduce) { heard.push_back(reduce); });
    // Waits for the portal's answer; no assertion depends on how long it takes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return setting.reduceMotion().value(); }, 60'000));

    // Switched back on, and a change of another namespace that must not count.
    portal.emitChange("org.example.other", "enable-animations", false);
    portal.emitChange("org.gnome.desktop.interface", "enable-animations", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !setting.reduceMotion().value(); }, 60'000));
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

}  // namespace

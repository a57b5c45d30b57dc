#include "platform/qt/PortalColorSchemeSetting.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <vector>

#include "tests/support/FakeSettingsPortal.h"

using namespace pelorix::platform;

namespace {

TEST(PortalColorSchemeSetting, WithoutABusQtsPaletteDecides) {
    QDBusConnection nowhere("pelorix-no-session-bus");
    ASSERT_FALSE(nowhere.isConnected());
    PortalColorSchemeSetting setting(nowhere);
    EXPECT_FALSE(setting.isListening());
    EXPECT_EQ(setting.preference().value(), ColorSchemePreference::noPreference);
}

TEST(PortalColorSchemeSetting, FollowsTheDesktopsDarkStyleAsItChanges) {
    // The desktop prefers dark when the program starts.
    PortalOnPrivateBus portal({{{"org.freedesktop.appearance", "color-scheme"}, QVariant::fromValue(1U)}});
    if (!portal.isBusRunning()) GTEST_SKIP() << "needs program dbus-daemon: no private bus started";
    ASSERT_TRUE(portal.isServing());
    PortalColorSchemeSetting setting(portal.listener());
    ASSERT_TRUE(setting.isListening());
    std::vector<ColorSchemePreference> heard;
    auto subscription =
        setting.preference().subscribe([&](const ColorSchemePreference& preference) { heard.push_back(preference); });
    // Waits for the portal's answer; no assertion depends on how long it takes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return setting.preference().value() == ColorSchemePreference::dark; }, 60'000));

    // Then switched while it runs. Another namespace's key, and a value that is not the portal's
    // unsigned number, change nothing; a number the portal does not define means no preference.
    const auto change = [&](const QString& space, const QVariant& value) {
        portal.emitChange(space, "color-scheme", value);
    };
    change("org.example.other", QVariant::fromValue(2U));
    change("org.freedesktop.appearance", QString("2"));
    change("org.freedesktop.appearance", QVariant::fromValue(2U));
    change("org.freedesktop.appearance", QVariant::fromValue(0U));
    change("org.freedesktop.appearance", QVariant::fromValue(1U));
    change("org.freedesktop.appearance", QVariant::fromValue(7U));
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 6; }, 60'000));
    EXPECT_EQ(heard, (std::vector{ColorSchemePreference::noPreference, ColorSchemePreference::dark,
                                  ColorSchemePreference::light, ColorSchemePreference::noPreference,
                                  ColorSchemePreference::dark, ColorSchemePreference::noPreference}));
}

}  // namespace

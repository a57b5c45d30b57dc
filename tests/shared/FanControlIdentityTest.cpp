/*
 * Pins the requirement texts, socket path and build number as literals, so a change to one of them
 * fails here. It also drives the build number parser through a table of accepted and rejected
 * texts.
 */
#include "shared/FanControlIdentity.h"

#include <gtest/gtest.h>

namespace pelorix::shared {
namespace {

TEST(FanControlIdentityTest, RequirementTextsNameTheIdentifierAndTeam) {
    EXPECT_EQ(appCodeRequirement(),
              "anchor apple generic and identifier \"me.velkarin.Quarvel\" and certificate leaf[subject.OU] = "
              "\"K4TQ7ZBN2W\"");
    EXPECT_EQ(helperCodeRequirement(),
              "anchor apple generic and identifier \"me.velkarin.Quarvel.FanControlHelper\" and certificate "
              "leaf[subject.OU] = \"K4TQ7ZBN2W\"");
}

TEST(FanControlIdentityTest, SocketIsNamedAfterTheServiceUnderRun) {
    EXPECT_EQ(helperSocketPath(), "/run/me.velkarin.Quarvel.FanControlHelper.sock");
}

TEST(FanControlIdentityTest, BuildNumberParsing) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // Rejected text yields -1, while one leading sign and both ends of the signed 64-bit range are
    // accepted. INT64_MIN is used by name because 9223372036854775808 does not fit a signed 64-bit
    // literal before the minus is applied.
    const Case cases[] = {
        {"202611080733", 202611080733},
        {"+42", 42},
        {"-42", -42},
        {"0", 0},
        {"9223372036854775807", 9223372036854775807},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", -1},  // beyond 64 bits
        {"12a", -1},
        {"+", -1},
        {"-", -1},
        {"", -1},
        {"+-5", -1},
        {"++5", -1},
        {" 5", -1},
        {"5 ", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseBuildNumber(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(helperBuildNumber(), 202611080733);
}

}  // namespace
}  // namespace pelorix::shared

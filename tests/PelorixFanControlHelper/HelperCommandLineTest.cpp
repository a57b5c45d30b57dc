/*
 * Checks how the argument list decides between answering a query and running the daemon. The first
 * test maps argument vectors to commands through parseCommandLine, the second pins the exact
 * identity text, and the third drives runHelperProgram with a string stream and a factory that
 * records being called. The third compares against identityLine() itself, so the literal in the
 * second is what fixes the bytes printed for --identity.
 */
#include "PelorixFanControlHelper/HelperCommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "PelorixFanControlHelper/HelperProgram.h"

namespace pelorix::helper {
namespace {

TEST(HelperCommandLineTest, OnlyAWholeMatchSelectsAQuery) {
    using Arguments = std::vector<std::string>;
    // Only a single, exact argument counts: {"--version", "x"} starts with a valid query but has
    // two elements, and "--Version" differs in case alone, so both fall to daemon.
    const std::pair<Arguments, HelperCommand> cases[] = {
        {{"--identity"}, HelperCommand::identity},
        {{"--version"}, HelperCommand::version},
        {{}, HelperCommand::daemon},
        {{"--version", "x"}, HelperCommand::daemon},
        {{"--identity", "--version"}, HelperCommand::daemon},
        {{"x", "--identity"}, HelperCommand::daemon},
        {{"--Version"}, HelperCommand::daemon},
        {{"-version"}, HelperCommand::daemon},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(parseCommandLine(arguments), expected) << ::testing::PrintToString(arguments);
    }
}

TEST(HelperCommandLineTest, IdentityIsOneCompactLineWithSortedKeys) {
    EXPECT_EQ(
        identityLine(),
        R"({"appRequirement":"anchor apple generic and identifier \"me.velkarin.Quarvel\" and certificate )"
        R"(leaf[subject.OU] = \"K4TQ7ZBN2W\"","edition":"shipped","executable":"PelorixFanControlHelper",)"
        R"("helperRequirement":"anchor apple generic and identifier \"me.velkarin.Quarvel.FanControlHelper\" )"
        R"(and certificate leaf[subject.OU] = \"K4TQ7ZBN2W\"","service":"me.velkarin.Quarvel.FanControlHelper"})");
}

TEST(HelperCommandLineTest, QueriesPrintWithoutStartingTheDaemon) {
    bool daemonStarted = false;
    // Calling this factory sets the flag, which shows whether runHelperProgram asked for a flavour
    // while answering a query.
    const auto makeFlavour = [&] {
        daemonStarted = true;
        return HelperFlavour{};
    };
    std::ostringstream out;
    const std::vector<std::string> version{"--version"};
    EXPECT_EQ(runHelperProgram(version, out, makeFlavour), 0);
    EXPECT_EQ(out.str(), "2 202611080733\n");

    // Without this the stream would still hold the version line in front of the identity.
    out.str("");
    const std::vector<std::string> identity{"--identity"};
    EXPECT_EQ(runHelperProgram(identity, out, makeFlavour), 0);
    EXPECT_EQ(out.str(), identityLine() + "\n");
    EXPECT_FALSE(daemonStarted);
}

}  // namespace
}  // namespace pelorix::helper

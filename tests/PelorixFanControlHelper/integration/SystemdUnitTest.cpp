/*
 * Runs systemd-analyze on the helper's service and socket units, once to score the service's
 * sandboxing and once to verify both units together. Each test judges the exit status and output
 * that runProgram returns, and the fixture skips both where the tool cannot be executed. The score
 * is read from the unit file in place, while verification works on temporary copies.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <regex>

#include <unistd.h>

#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::helper::testing {
namespace {

namespace fs = std::filesystem;
using pelorix::testing::readText;
using pelorix::testing::writeText;

const fs::path unitDirectory = PELORIX_HELPER_UNIT_DIRECTORY;
const std::string serviceUnit = "me.velkarin.Quarvel.FanControlHelper.service";
const std::string socketUnit = "me.velkarin.Quarvel.FanControlHelper.socket";
const char* const systemdAnalyze = "/usr/bin/systemd-analyze";

class SystemdUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(systemdAnalyze, X_OK) != 0) GTEST_SKIP() << "needs file " << systemdAnalyze << ": systemd-analyze is not installed (package systemd)";
    }
};

// The overall exposure of "systemd-analyze security": 0.0 (locked down) to 10.0 (nothing).
std::optional<double> overallExposure(const std::string& report) {
    static const std::regex line(R"(Overall exposure level for \S+: ([0-9]+\.[0-9]))");
    std::smatch match;
    if (!std::regex_search(report, match, line)) return std::nullopt;
    // The copy gives from_chars contiguous characters to read; it ignores the locale, so "2.4"
    // becomes 2.4 everywhere.
    const std::string text = match[1];
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST_F(SystemdUnitTest, ServiceIsSandboxed) {
    // Offline mode rates the unit file at this path, so the service need not be loaded.
    const ProgramRun run = runProgram(
        {systemdAnalyze, "security", "--offline=true", "--no-pager", (unitDirectory / serviceUnit).string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto exposure = overallExposure(run.output);
    ASSERT_TRUE(exposure.has_value()) << run.output;
    // Lower is stricter: 3.0 still passes, 3.1 fails.
    EXPECT_LE(*exposure, 3.0) << run.output;
}

TEST_F(SystemdUnitTest, UnitsVerify) {
    // verify insists that ExecStart names an existing program, and the install location is
    // empty at build time: the copies run the built helper instead, every other line unchanged.
    pelorix::testing::TemporaryDirectory directory;
    const std::string service = readText(unitDirectory / serviceUnit);
    // regex_replace returns its input unchanged when nothing matches, so a missing ExecStart must
    // stop the test here. The leading newline ties the key to the start of a line.
    ASSERT_NE(service.find("\nExecStart="), std::string::npos);
    static const std::regex execStart(R"(\nExecStart=[^\n]*)");
    writeText(directory / serviceUnit, std::regex_replace(service, execStart, "\nExecStart=" PELORIX_HELPER));
    fs::copy_file(unitDirectory / socketUnit, directory / socketUnit);

    const ProgramRun run = runProgram(
        {systemdAnalyze, "verify", "--man=no", (directory / serviceUnit).string(), (directory / socketUnit).string()});
    EXPECT_EQ(run.status, 0) << run.output;
    // Warnings can leave the exit status at 0, so any output fails too.
    EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace pelorix::helper::testing

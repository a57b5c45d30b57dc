#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include <grp.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "shared/FanControlIdentity.h"
#include "shared/FanControlProtocol.h"
#include "shared/PeerCredentials.h"
#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

namespace pelorix::helper::testing {
namespace {

using namespace std::chrono_literals;
using shared::FanControlMethod;
using shared::FanControlReply;
using shared::makeRequest;

constexpr FanControlReply carriedOut{0, 0};
constexpr FanControlReply failedAndReleased{1, 0};
constexpr FanControlReply releaseFailed{2, 0};
constexpr FanControlReply notCarriedOut{3, 0};

// What releasing both fans of the fake machine writes: mode 0, target 0.0f, fan test off.
const std::vector<std::string> releaseOfBothFans{"F0Md 00", "F0Tg 00000000", "F1Md 00", "F1Tg 00000000", "Ftst 00"};

std::int64_t bootTimeMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::size_t countLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The daemon runs only as root, and serves this test binary only when the binary could pass as
// an installed program: a root-owned file in folders only root can change.
class HelperProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: the helper daemon runs only as root";
        self = std::filesystem::read_symlink("/proc/self/exe");
        if (const auto installed = shared::checkInstalledExecutable(self); !installed.accepted()) {
            GTEST_SKIP() << "the test binary must pass the helper's install check to be served: "
                         << shared::describe(installed.verdict);
        }
    }

    std::string self;
};

TEST_F(HelperProcessTest, AnswersVersionAndReleasesEveryFanWhenAHoldFails) {
    HelperProcess helper(self);
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::version), (FanControlReply{2, 202611080733}));
    EXPECT_EQ(client.call(FanControlMethod::holdFan, {0, 1800}), failedAndReleased);
    EXPECT_EQ(helper.writeLog(), releaseOfBothFans);

    client.close();
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

TEST_F(HelperProcessTest, FanIDOutOfRangeIsAnsweredAtOnceAndSigtermEndsTheHelper) {
    HelperProcess helper(self);
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::holdFan, {10, 1800}), failedAndReleased);
    EXPECT_EQ(client.call(FanControlMethod::beginCurve, {-1}), failedAndReleased);
    EXPECT_TRUE(helper.writeLog().empty());

    helper.terminate();
    EXPECT_EQ(helper.waitForExit(30s), 0);
    EXPECT_EQ(helper.writeLog(), releaseOfBothFans);
}

TEST_F(HelperProcessTest, CurveSessionsAndLeaseExpiry) {
    HelperProcess helper(self);
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::beginCurve, {0}), (FanControlReply{0, 1}));
    EXPECT_EQ(client.call(FanControlMethod::beginCurve, {0}), (FanControlReply{0, 2}));
    const std::int64_t now = bootTimeMilliseconds();
    EXPECT_EQ(client.call(FanControlMethod::updateCurve, {0, 1, 1, now, 2000}), notCarriedOut);          // old session
    EXPECT_EQ(client.call(FanControlMethod::updateCurve, {0, 2, 1, now - 15000, 2000}), notCarriedOut);  // stale
    EXPECT_TRUE(helper.writeLog().empty());

    // Nobody renews the lease: 15 s after the begin the helper gives fan 0 back by itself.
    ASSERT_TRUE(waitUntil([&] { return countLines(helper.writeLog(), "Ftst 00") == 1; }, 60s));
    EXPECT_EQ(helper.writeLog(), (std::vector<std::string>{"F0Md 00", "F0Tg 00000000", "Ftst 00"}));
    EXPECT_EQ(client.call(FanControlMethod::updateCurve, {0, 2, 2, bootTimeMilliseconds(), 2000}), notCarriedOut);
    EXPECT_EQ(client.call(FanControlMethod::beginCurve, {1}), (FanControlReply{0, 3}));

    client.close();
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

TEST_F(HelperProcessTest, SeventeenthPendingOperationIsRefused) {
    // A refusing SMC keeps the first hold busy with retries while the rest queue up.
    HelperProcess helper(self, {.refuseWrites = true});
    TestClient client(helper.socketPath());
    std::vector<shared::FanControlRequest> holds;
    for (std::uint64_t id = 1; id <= 17; ++id) holds.push_back(makeRequest(id, FanControlMethod::holdFan, {0, 1800}));
    client.send(holds);

    const auto first = client.receive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->requestID, 17u);
    EXPECT_EQ(first->reply, notCarriedOut);

    // The release below supersedes every hold that has not started yet, so it is sent only once
    // the first hold is seen at work, giving back the fans it failed to hold.
    ASSERT_TRUE(waitUntil([&] { return countLines(helper.writeLog(), "refused F0Md 00") >= 1; }, 30s));
    client.send({makeRequest(18, FanControlMethod::releaseAll)});
    std::map<std::uint64_t, FanControlReply> replies;
    for (int i = 0; i < 17; ++i) {
        const auto reply = client.receive();
        ASSERT_TRUE(reply.has_value()) << "after " << replies.size() << " replies";
        replies[reply->requestID] = reply->reply;
    }
    EXPECT_EQ(replies.at(1), releaseFailed);
    for (std::uint64_t id = 2; id <= 16; ++id) EXPECT_EQ(replies.at(id), notCarriedOut) << id;
    EXPECT_EQ(replies.at(18), releaseFailed);

    helper.setSwitches({.refuseWrites = false});
    client.close();
    EXPECT_EQ(helper.waitForExit(30s), 0);
    // The expiry tick may already have retried part of the release by the time the client left;
    // either way every fan ends up written back.
    for (const char* line : {"F0Md 00", "F1Md 00", "Ftst 00"}) {
        EXPECT_GE(countLines(helper.writeLog(), line), 1u) << line;
    }
}

TEST_F(HelperProcessTest, SecondClientIsClosedAtOnce) {
    HelperProcess helper(self);
    TestClient first(helper.socketPath());
    EXPECT_EQ(first.call(FanControlMethod::version), (FanControlReply{2, 202611080733}));

    TestClient second(helper.socketPath());
    EXPECT_TRUE(second.closedByHelper());
    EXPECT_EQ(first.call(FanControlMethod::releaseFan, {1}), carriedOut);

    helper.terminate();
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

TEST_F(HelperProcessTest, StaysUpAfterSigtermUntilTheSMCAcceptsAgain) {
    HelperProcess helper(self, {.refuseWrites = true});
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::version), (FanControlReply{2, 202611080733}));
    helper.terminate();

    // Two full rounds of refused attempts on the first mode key: the helper keeps retrying.
    ASSERT_TRUE(waitUntil([&] { return countLines(helper.writeLog(), "refused F0Md 00") >= 16; }, 60s));
    EXPECT_TRUE(helper.isRunning());

    helper.setSwitches({.refuseWrites = false});
    EXPECT_EQ(helper.waitForExit(30s), 0);
    EXPECT_EQ(countLines(helper.writeLog(), "F0Md 00"), 1u);
}

TEST_F(HelperProcessTest, ClientThatNeverReadsCannotHoldUpTermination) {
    HelperProcess helper(self);
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::version), (FanControlReply{2, 202611080733}));
    client.sendUnread(200'000);
    helper.terminate();
    // Replies never block the helper, so it ends at once; before, it waited for the client.
    EXPECT_EQ(helper.waitForExit(60s), 0);
}

TEST_F(HelperProcessTest, ClientThatNeverReadsCannotStopTheReleaseRetries) {
    HelperProcess helper(self, {.refuseWrites = true});
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::releaseAll), releaseFailed);
    const std::size_t refusedBefore = countLines(helper.writeLog(), "refused F0Md 00");
    client.sendUnread(200'000);
    helper.terminate();

    // Two more full rounds of attempts on the first mode key: the 250 ms retries go on.
    ASSERT_TRUE(waitUntil([&] { return countLines(helper.writeLog(), "refused F0Md 00") >= refusedBefore + 16; }, 60s));
    EXPECT_TRUE(helper.isRunning());
    helper.setSwitches({.refuseWrites = false});
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

TEST_F(HelperProcessTest, AClientThatControlsNoFanIsClosedWithANoticeWhateverElseItAsks) {
    HelperProcess helper(self, {}, {.activeSessionUsers = {}, .idleLimit = 1s, .deferStart = false});
    TestClient client(helper.socketPath());
    // A version query every half limit, until the helper closes the connection.
    std::uint64_t sent = 0;
    while (sent < 20 && client.sendIfOpen(makeRequest(sent + 1, FanControlMethod::version))) {
        ++sent;
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_LT(sent, 20u) << "the version queries kept the connection";

    // Everything the helper wrote: a reply to each query it read, then its notice, then the end.
    std::vector<shared::FanControlReplyFrame> frames;
    while (auto frame = client.receive(60s)) frames.push_back(*frame);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), shared::idleCloseNotice);
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(frames[i], (shared::FanControlReplyFrame{i + 1, {2, 202611080733}})) << i;
    }
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

TEST_F(HelperProcessTest, RefusesAClientThatIsNotTheInstalledApplication) {
    HelperProcess helper("/bin/true");
    TestClient client(helper.socketPath());
    client.send({makeRequest(1, FanControlMethod::releaseAll)});
    EXPECT_TRUE(client.closedByHelper());
    EXPECT_TRUE(helper.writeLog().empty());
    EXPECT_TRUE(helper.isRunning());

    helper.terminate();
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

TEST_F(HelperProcessTest, ExitsOnSigtermWhenThereIsNoSMC) {
    HelperProcess helper(self, {.serviceUnavailable = true});
    TestClient client(helper.socketPath());
    EXPECT_EQ(client.call(FanControlMethod::releaseAll), releaseFailed);
    helper.terminate();
    EXPECT_EQ(helper.waitForExit(30s), 0);
}

// Runs the helper program as the unprivileged user "nobody", from a copy in a root-owned folder
// that every user can reach, as the installed program is (a build tree may sit in a private home).
ProgramRun runAsNobody(const std::string& program, const std::vector<std::string>& arguments) {
    int pipeFDs[2];
    EXPECT_EQ(pipe(pipeFDs), 0);
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argvStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
        dup2(pipeFDs[1], STDOUT_FILENO);
        close(pipeFDs[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFDs[1]);
    ProgramRun run;
    char buffer[1024];
    for (ssize_t n; (n = read(pipeFDs[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFDs[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(HelperCommandLineProcessTest, QueriesWorkForAnyUserAndTheDaemonNeedsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: to run the program as another user";
    const RootOwnedFolder folder;
    ASSERT_TRUE(folder.usable()) << "no root-owned folder to install the helper in";
    const std::string helper = folder.install(PELORIX_HELPER, "pelorix-fan-control-helper");

    const auto identity = runAsNobody(helper, {"--identity"});
    EXPECT_EQ(identity.status, 0);
    EXPECT_EQ(identity.output.substr(0, 19), "{\"appRequirement\":\"");
    EXPECT_EQ(std::count(identity.output.begin(), identity.output.end(), '\n'), 1);

    const auto version = runAsNobody(helper, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "2 202611080733\n");

    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{}, {"--version", "x"}, {"--identity", "--version"}}) {
        const auto daemon = runAsNobody(helper, arguments);
        EXPECT_EQ(daemon.status, 1) << ::testing::PrintToString(arguments);
        EXPECT_EQ(daemon.output, "") << ::testing::PrintToString(arguments);
    }
}

}  // namespace
}  // namespace pelorix::helper::testing

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/ManualMainQueue.h"
#include "platform/fan-control/UnixSocketHelperConnection.h"
#include "shared/PeerCredentials.h"
#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using helper::testing::ClientProcess;
using helper::testing::HelperProcess;

constexpr uid_t nobody = 65534;

// What one connection of the application's connector came to: served (a reply arrived) or ended.
enum class Outcome { waiting, served, ended };

Outcome askForTheVersion(platform::ManualMainQueue& queue, const std::string& socketPath) {
    auto outcome = std::make_shared<Outcome>(Outcome::waiting);
    auto connection = platform::unixSocketHelperConnector(queue, socketPath)({
        .reply =
            [outcome](shared::FanControlReplyFrame) {
                if (*outcome == Outcome::waiting) *outcome = Outcome::served;
            },
        .ended =
            [outcome] {
                if (*outcome == Outcome::waiting) *outcome = Outcome::ended;
            },
    });
    EXPECT_TRUE(connection->send(shared::makeRequest(1, shared::FanControlMethod::version)));
    for (int turn = 0; turn < 2000 && *outcome == Outcome::waiting; ++turn) {
        queue.runUntilIdle();
        std::this_thread::sleep_for(10ms);
    }
    connection->close();
    return *outcome;
}

// The application's own connector against a helper whose socket six processes of a user
// without a session flood with connections, half of them writing a byte before they hang up:
// the backlog is full much of the time, and the connector waits for room instead of failing.
TEST(FloodedHelperTest, TheApplicationsConnectorIsServedEveryTime) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the helper daemon runs only as root, and the flood runs as another user";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    if (const auto installed = shared::checkInstalledExecutable(self); !installed.accepted()) {
        GTEST_SKIP() << "the test binary must pass the helper's install check: " << shared::describe(installed.verdict);
    }
    const helper::testing::RootOwnedFolder folder;
    ASSERT_TRUE(folder.usable()) << "no root-owned folder to install the flooding program in";
    const std::string flooder = folder.install(PELORIX_TEST_STAND_IN, "flooder");

    constexpr int rounds = 20;
    int served = 0;
    for (int round = 0; round < rounds; ++round) {
        // The helper serves one client and exits when it leaves: a new one each round.
        HelperProcess helper(self);
        std::vector<std::unique_ptr<ClientProcess>> flood;
        for (int i = 0; i < 6; ++i) {
            flood.push_back(std::make_unique<ClientProcess>(
                nobody, std::vector<std::string>{flooder, "flood", helper.socketPath(), i % 2 == 0 ? "1" : "0"}));
        }
        std::this_thread::sleep_for(300ms);  // the flood fills the backlog
        platform::ManualMainQueue queue;
        const Outcome outcome = askForTheVersion(queue, helper.socketPath());
        EXPECT_NE(outcome, Outcome::waiting) << "round " << round;
        if (outcome == Outcome::served) ++served;
    }
    EXPECT_EQ(served, rounds);
}

}  // namespace
}  // namespace pelorix

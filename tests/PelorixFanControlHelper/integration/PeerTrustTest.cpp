#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/PelorixFanControlHelper/integration/HelperProcess.h"

namespace pelorix::helper::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;

enum class ClientKind {
    plain,            // the installed program asks
    preloaded,        // the installed program asks, with a library of the user's choosing injected
    connectThenExec,  // another program connects, turns into the installed program, and a child asks
};

enum class Installation {
    regularFile,
    symbolicLink,         // the installed path is a link to the program the client runs
    folderWritableByAll,  // the program sits in a folder anyone may write to
};

struct TrustCase {
    const char* name;
    uid_t user;
    std::set<uid_t> activeSessionUsers;
    ClientKind client;
    Installation installation;
    bool served;
};

// The client programs the test built, copied into a folder that passes the helper's install
// checks: every folder above it belongs to root and is writable by nobody else.
class InstalledClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root: the helper daemon runs only as root, and clients run as other users";
        folder = std::make_unique<RootOwnedFolder>();
        if (!folder->usable()) GTEST_SKIP() << "no root-owned folder to install the client programs in";
        standIn = folder->install(PELORIX_TEST_STAND_IN, "pelorix");
        connectThenExec = folder->install(PELORIX_TEST_CONNECT_THEN_EXEC, "connect-then-exec");
        preload = folder->install(PELORIX_TEST_PRELOAD, "libannounce.so");
    }

    // The path the helper is told is the installed application.
    std::string installedPath(Installation installation) {
        switch (installation) {
            case Installation::regularFile: return standIn;
            case Installation::symbolicLink: {
                const fs::path link = folder->path() / "pelorix-link";
                fs::create_symlink(standIn, link);
                return link;
            }
            case Installation::folderWritableByAll: {
                const fs::path open = folder->path() / "open";
                fs::create_directory(open);
                chmod(open.c_str(), 0777);
                const fs::path copy = open / "pelorix";
                fs::copy_file(standIn, copy);
                return copy;
            }
        }
        return standIn;
    }

    std::unique_ptr<RootOwnedFolder> folder;
    std::string standIn;
    std::string connectThenExec;
    std::string preload;
};

class PeerTrustTest : public InstalledClientTest, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(PeerTrustTest, ServesOnlyTheInstalledApplicationOfAnActiveLocalSessionOrRoot) {
    const TrustCase& trust = GetParam();
    const std::string installed = installedPath(trust.installation);
    const bool deferStart = trust.client == ClientKind::connectThenExec;
    HelperProcess helper(installed, {},
                         {.activeSessionUsers = trust.activeSessionUsers, .idleLimit = {}, .deferStart = deferStart});

    std::unique_ptr<ClientProcess> client;
    switch (trust.client) {
        case ClientKind::plain:
            client = std::make_unique<ClientProcess>(
                trust.user, std::vector<std::string>{installed, "client", helper.socketPath()});
            break;
        case ClientKind::preloaded:
            client = std::make_unique<ClientProcess>(trust.user,
                                                     std::vector<std::string>{installed, "client", helper.socketPath()},
                                                     std::vector<std::string>{"LD_PRELOAD=" + preload});
            EXPECT_EQ(client->readLine(30s), "preloaded");
            break;
        case ClientKind::connectThenExec:
            // As under socket activation: the connection waits in the backlog while the exec
            // lands, and the helper starts only afterwards.
            client = std::make_unique<ClientProcess>(
                trust.user, std::vector<std::string>{connectThenExec, helper.socketPath(), installed});
            ASSERT_EQ(client->readLine(30s), "exec landed");
            helper.start();
            break;
    }
    EXPECT_EQ(client->readLine(30s), trust.served ? "served" : "refused");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeerTrustTest,
    ::testing::Values(
        TrustCase{"RootIsServed", 0, {}, ClientKind::plain, Installation::regularFile, true},
        TrustCase{
            "UserWithActiveSessionIsServed", nobody, {nobody}, ClientKind::plain, Installation::regularFile, true},
        TrustCase{"UserWithoutSessionIsRefused", nobody, {}, ClientKind::plain, Installation::regularFile, false},
        TrustCase{
            "PreloadWithoutSessionIsRefused", nobody, {}, ClientKind::preloaded, Installation::regularFile, false},
        // The stated limit: the session's own user is trusted whatever it runs inside the program.
        TrustCase{"PreloadOfActiveSessionUserIsServed",
                  nobody,
                  {nobody},
                  ClientKind::preloaded,
                  Installation::regularFile,
                  true},
        TrustCase{"ConnectThenExecWithoutSessionIsRefused",
                  nobody,
                  {},
                  ClientKind::connectThenExec,
                  Installation::regularFile,
                  false},
        TrustCase{"ConnectThenExecOfActiveSessionUserIsServed",
                  nobody,
                  {nobody},
                  ClientKind::connectThenExec,
                  Installation::regularFile,
                  true},
        TrustCase{
            "InstalledPathThatIsASymlinkServesNobody", 0, {}, ClientKind::plain, Installation::symbolicLink, false},
        TrustCase{"InstalledProgramInAFolderAnyoneMayWriteServesNobody",
                  0,
                  {},
                  ClientKind::plain,
                  Installation::folderWritableByAll,
                  false}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

TEST_F(InstalledClientTest, ApplicationIsServedWhileOthersFloodTheSocket) {
    HelperProcess helper(standIn);
    // Six processes of a user without a session, half of them writing before they hang up.
    std::vector<std::unique_ptr<ClientProcess>> flood;
    for (int i = 0; i < 6; ++i) {
        flood.push_back(std::make_unique<ClientProcess>(
            nobody, std::vector<std::string>{standIn, "flood", helper.socketPath(), i % 2 == 0 ? "1" : "0"}));
    }
    std::this_thread::sleep_for(500ms);  // let the backlog fill up

    const auto start = std::chrono::steady_clock::now();
    ClientProcess application(0, {standIn, "client", helper.socketPath()});
    const std::string verdict = application.readLine(30s);
    const auto waited = std::chrono::steady_clock::now() - start;
    flood.clear();

    // Accepting takes turns with the flood, so the application waits only for the flood's share
    // of a turn (bench/helper_first_reply_bench.cpp measures it). Starved, it would never be
    // served while the flood lasts, which outlasts the read's wait; how long a turn takes on a
    // busy machine is no part of the verdict.
    EXPECT_EQ(verdict, "served") << "the flood starved the application";
    RecordProperty("firstReplyMicroseconds",
                   std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(waited).count()));
}

}  // namespace
}  // namespace pelorix::helper::testing

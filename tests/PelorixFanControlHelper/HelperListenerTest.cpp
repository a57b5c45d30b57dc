/*
 * Tests acquireListeningSocket on a real path in a temporary directory, with the fixture
 * controlling the socket activation variables. One test covers binding a socket of its own and
 * rebinding over a stale one, the other the refusal to replace a regular file.
 */
#include "PelorixFanControlHelper/HelperListener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PelorixFanControlHelper/HelperSystemError.h"
#include "tests/PelorixFanControlHelper/HelperTestSupport.h"

namespace pelorix::helper {
namespace {

namespace fs = std::filesystem;

class HelperListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears whatever the test runner inherited, so that each test decides alone what the call
        // sees.
        unsetenv("LISTEN_PID");
        unsetenv("LISTEN_FDS");
    }

    testing::TemporaryDirectory directory;
    // Declared after directory because its initializer reads directory.path().
    std::string path = directory.path() / "helper.sock";
};

TEST_F(HelperListenerTest, WithoutSocketActivationBindsAListeningSocketAnyoneMayReach) {
    // Activation meant for another process is not ours to take.
    setenv("LISTEN_PID", "1", 1);
    setenv("LISTEN_FDS", "1", 1);
    const int fd = acquireListeningSocket(path);
    ASSERT_NE(std::getenv("LISTEN_PID"), nullptr);  // left alone: not taken as activated
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // On Linux, connecting to a Unix socket needs write permission on its file, hence 0666 for
    // everyone.
    EXPECT_EQ(status.st_mode & 0777, 0666u);
    int listening = 0;
    socklen_t length = sizeof listening;
    // SO_ACCEPTCONN reads 1 only after listen(), which a socket that is merely bound would fail.
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length), 0);
    EXPECT_EQ(listening, 1);
    // Closing does not unlink the path, so the next call meets the old socket file.
    close(fd);

    // A socket left behind by an earlier run is replaced.
    const int again = acquireListeningSocket(path);
    EXPECT_GE(again, 0);
    close(again);
}

TEST_F(HelperListenerTest, NeverRemovesSomethingElseAtThePath) {
    std::ofstream(path) << "not a socket";
    try {
        acquireListeningSocket(path);
        ADD_FAILURE() << "bound over a file";
    } catch (const HelperSystemError& error) {
        EXPECT_EQ(error.errnoCode(), EEXIST);
    }
    EXPECT_TRUE(fs::is_regular_file(path));
}

}  // namespace
}  // namespace pelorix::helper

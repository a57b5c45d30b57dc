/*
 * Takes the lock in one process, tries it from a forked child and takes it again after release,
 * then covers a path that cannot be opened. The status tells the three results apart: held, held
 * by another run, and unavailable.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "platform/SingleInstanceLock.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

using pelorix::testing::TemporaryDirectory;
using pelorix::testing::writeText;

TEST(SingleInstanceLock, OneRunHoldsItUntilItEnds) {
    TemporaryDirectory folder;
    const auto file = SingleInstanceLock::defaultFile(folder / "config");
    auto first = std::make_unique<SingleInstanceLock>(file);
    ASSERT_EQ(first->status(), SingleInstanceLock::Status::held);
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // Another process, as a second start of the program would be.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit code. _exit skips destructors and exit handlers, so
        // the child's copies of folder and first do not clean up what the parent still uses.
        SingleInstanceLock second(file);
        ::_exit(second.status() == SingleInstanceLock::Status::heldByAnotherRun ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.reset();
    SingleInstanceLock after(file);
    EXPECT_EQ(after.status(), SingleInstanceLock::Status::held);
}

TEST(SingleInstanceLock, AFileThatCannotBeOpenedIsReportedNotTaken) {
    TemporaryDirectory folder;
    writeText(folder / "occupied", "a file where the folder should be");
    // "occupied" is a regular file, so using it as a folder in a path gives ENOTDIR.
    SingleInstanceLock lock(folder / "occupied" / "instance.lock");
    EXPECT_EQ(lock.status(), SingleInstanceLock::Status::unavailable);
    ASSERT_TRUE(lock.error());
    EXPECT_EQ(lock.error()->errorNumber, ENOTDIR);
}

}  // namespace
}  // namespace pelorix::platform

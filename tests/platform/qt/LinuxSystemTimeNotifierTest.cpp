/*
 * Drives the time notifier with real file changes in a scratch folder that takes the place of the
 * system's configuration folder. The fixture supplies the Qt application and the folder; a test
 * changes files, then turns the event loop until its observer has recorded something. The second
 * test points the notifier at a folder that does not exist and checks that the zone watch and the
 * clock watch fail independently.
 */
#include "platform/qt/LinuxSystemTimeNotifier.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace pelorix::platform;

namespace {

class LinuxSystemTimeNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QCoreApplication keeps references to argc and argv, so they are static to outlive this
        // call.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object at a time, so an existing one is reused.
        if (!QCoreApplication::instance()) application_ = std::make_unique<QCoreApplication>(argc, argv);
        // The process id and test name keep parallel runs out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("pelorix-time-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs the event loop until something arrives; the deadline only guards against a hang.
    void processUntil(const std::function<bool()>& done) {
        QDeadlineTimer guard(10'000);
        while (!done() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    std::unique_ptr<QCoreApplication> application_;
    std::filesystem::path folder_;
};

TEST_F(LinuxSystemTimeNotifierTest, ReplacingTheZoneFilesRefreshesTheZoneBeforeTellingObservers) {
    int refreshes = 0;
    // Each entry pairs the change with the refresh count at that moment; a 0 would mean the
    // observer ran before the refresh.
    std::vector<std::pair<SystemTimeChange, int>> seen;
    LinuxSystemTimeNotifier notifier([&] { ++refreshes; }, folder_);
    ASSERT_TRUE(notifier.isWatchingZone());
    ASSERT_TRUE(notifier.isWatchingClock());
    auto subscription = notifier.onChange([&](SystemTimeChange change) { seen.emplace_back(change, refreshes); });

    // An unrelated file in the same folder says nothing.
    std::ofstream(folder_ / "hostname") << "desk\n";
    // A new zone link renamed over the old one, as the system tools do it.
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", folder_ / "localtime.new");
    std::filesystem::rename(folder_ / "localtime.new", folder_ / "localtime");
    processUntil([&] { return !seen.empty(); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().first, SystemTimeChange::timeZoneChanged);
    EXPECT_EQ(seen.front().second, 1);  // refreshed before the observer ran

    // Without clearing, the next wait would end at once on the entry from the rename.
    seen.clear();
    std::ofstream(folder_ / "timezone") << "Asia/Tokyo\n";
    processUntil([&] { return !seen.empty(); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().first, SystemTimeChange::timeZoneChanged);
}

TEST_F(LinuxSystemTimeNotifierTest, AMissingFolderLeavesTheZoneWatchSilentButTheClockWatchRunning) {
    LinuxSystemTimeNotifier notifier({}, folder_ / "absent");
    EXPECT_FALSE(notifier.isWatchingZone());
    EXPECT_TRUE(notifier.isWatchingClock());
    ASSERT_TRUE(notifier.error().has_value());
    // The error carries the system's errno, here that of a missing path.
    EXPECT_EQ(notifier.error()->errnoValue, ENOENT);
}

}  // namespace

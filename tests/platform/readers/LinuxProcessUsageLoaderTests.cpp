#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxProcessUsageLoader.h"

namespace pelorix::platform {
namespace {

const std::string processesSmall = std::string(PELORIX_FIXTURES) + "/proc/processes-small";

TEST(LinuxProcessUsageLoader, ReadsEveryReadableProcessOfAFixtureTree) {
    VirtualClock clock{ContinuousInstant{std::chrono::seconds(500)}};
    LinuxProcessUsageLoader loader(processesSmall, clock, 100, 4096);
    auto result = loader.load();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(result));
    const auto& snapshot = std::get<ProcessUsageSnapshot>(result);
    EXPECT_DOUBLE_EQ(snapshot.capturedAt, 500);
    EXPECT_FALSE(snapshot.collectionID);

    // 300 is truncated and left out; "self" and "loadavg" are not processes.
    ASSERT_EQ(snapshot.processes.size(), 3u);
    const auto& init = snapshot.processes[0];
    EXPECT_EQ(init, (ProcessUsageCounters{{1, 12}, "init", 4.0, 3000 * 4096, 81920, 4096}));

    const auto& odd = snapshot.processes[1];
    EXPECT_EQ(odd.identity, (ProcessIdentity{42, 106030}));
    EXPECT_EQ(odd.name, "my (odd) name");
    EXPECT_DOUBLE_EQ(odd.cpuTime, 8.0);
    EXPECT_EQ(odd.residentMemoryBytes, 2u * 4096);
    EXPECT_EQ(odd.diskReadBytes, 0u) << "no readable io file: 0, the process still listed";

    EXPECT_EQ(snapshot.processes[2].name, "web\xEF\xBF\xBDpage") << "a name that is not UTF-8 is repaired";
}

TEST(LinuxProcessUsageLoader, ANameTheKernelCutShowsInFull) {
    LinuxProcessUsageLoader loader(std::string(PELORIX_FIXTURES) + "/proc/processes-long-names", SystemClock::shared(),
                                   100, 4096);
    auto result = loader.load();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(result));
    const auto& processes = std::get<ProcessUsageSnapshot>(result).processes;
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].name, "averyveryverylongprocessname");
    EXPECT_EQ(processes[1].name, "kworker/u16:3-e") << "a kernel thread has no command line to complete it";

    struct Case {
        const char* name;
        std::string comm;
        std::string cmdline;
        std::optional<std::string> executable;
        std::string expected;
    };
    const Case cases[] = {
        {"argv[0] completes it", "averyveryverylo", std::string("averyveryverylongprocessname\0-x\0", 32), std::nullopt,
         "averyveryverylongprocessname"},
        {"the exe link completes it", "averyveryverylo", "", "/opt/app/averyveryverylongprocessname",
         "averyveryverylongprocessname"},
        {"a replaced program's link", "averyveryverylo", "", "/opt/app/averyveryverylongprocessname (deleted)",
         "averyveryverylongprocessname"},
        {"a retitled command line", "averyveryverylo", "worker: idle", "/usr/bin/averyveryverylongname",
         "averyveryverylongname"},
        {"another program's name", "averyveryverylo", "/usr/bin/python3", "/usr/bin/python3.11", "averyveryverylo"},
        {"a short comm is whole", "bash", "/usr/bin/bash-completion", "/usr/bin/bash5", "bash"},
        {"nothing readable", "averyveryverylo", "", std::nullopt, "averyveryverylo"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LinuxProcessUsageLoader::fullName(testCase.comm, testCase.cmdline, testCase.executable),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(LinuxProcessUsageLoader, MissingProcTreeIsAnEnumerationErrorWithErrno) {
    LinuxProcessUsageLoader loader(processesSmall + "/absent", SystemClock::shared(), 100, 4096);
    auto result = loader.load();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageReaderError>(result));
    EXPECT_EQ(std::get<ProcessUsageReaderError>(result),
              (ProcessUsageReaderError{ProcessUsageReaderError::Kind::enumerationUnavailable, ENOENT}));
}

TEST(LinuxProcessUsageLoader, TreeWithoutReadableProcessesFails) {
    LinuxProcessUsageLoader loader(processesSmall + "/300", SystemClock::shared(), 100, 4096);
    auto result = loader.load();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageReaderError>(result));
    EXPECT_EQ(std::get<ProcessUsageReaderError>(result).kind, ProcessUsageReaderError::Kind::noReadableProcesses);
}

TEST(LinuxProcessUsageLoader, ParsesStatAndIOText) {
    EXPECT_FALSE(LinuxProcessUsageLoader::parseStat("12 no parentheses S 1"));
    EXPECT_FALSE(LinuxProcessUsageLoader::parseStat("12 (short) S 1 2 3"));
    auto empty = LinuxProcessUsageLoader::parseStat("5 () S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 99 0 11 0");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "") << "a blank name is read as it is; the ranking leaves it out";
    EXPECT_EQ(empty->userTicks + empty->systemTicks, 10u);
    EXPECT_EQ(empty->startTicks, 99u);
    EXPECT_EQ(empty->residentPages, 11u);

    EXPECT_FALSE(LinuxProcessUsageLoader::parseIO("read_bytes: 5\n"));
    auto io = LinuxProcessUsageLoader::parseIO("write_bytes: 7\nread_bytes: 5");
    ASSERT_TRUE(io);
    EXPECT_EQ(io->readBytes, 5u);
    EXPECT_EQ(io->writtenBytes, 7u);
}

TEST(LinuxProcessUsageLoader, FindsItsOwnProcessInTheRealProcTree) {
    LinuxProcessUsageLoader loader;
    auto result = loader.load();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(result));
    const auto& processes = std::get<ProcessUsageSnapshot>(result).processes;
    auto own = std::find_if(processes.begin(), processes.end(),
                            [](const auto& p) { return p.identity.processIdentifier == getpid(); });
    ASSERT_NE(own, processes.end());
    // This program's name is longer than the kernel keeps: the list shows it whole.
    const auto executable = readLink("/proc/self/exe");
    ASSERT_TRUE(executable);
    EXPECT_EQ(own->name, std::filesystem::path(*executable).filename().string());
    EXPECT_TRUE(own->name.starts_with(trimmed(readKernelFile("/proc/self/comm").text)));
    EXPECT_GT(own->residentMemoryBytes, 0u);
}

}  // namespace
}  // namespace pelorix::platform

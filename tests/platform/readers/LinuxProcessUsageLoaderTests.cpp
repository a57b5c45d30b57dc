/*
 * Runs the process loader over fixture trees, trees written into a temporary folder and the real
 * /proc, and compares the snapshot or error it returns. Several tests keep one loader across
 * scans, because its read buffer and its disk totals for each process carry over from one scan to
 * the next. The totals need that history: the kernel adds a reaped child's bytes to its parent, so
 * a scan has to be compared with the one before it to leave them out. The name and text parsers
 * are also called directly, with cut and odd input.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/Clock.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/LinuxProcessUsageLoader.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

const std::string processesSmall = std::string(PELORIX_FIXTURES) + "/proc/processes-small";

TEST(LinuxProcessUsageLoader, ReadsEveryReadableProcessOfAFixtureTree) {
    VirtualClock clock{ContinuousInstant{std::chrono::seconds(500)}};
    // The last two arguments are the clock ticks per second and the page size. Fixed at 100 and
    // 4096, they make the expected figures the same on any machine: 400 ticks are 4.0 s and 3000
    // pages are 12,288,000 bytes.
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
    // The start time in ticks is half of the identity, so a pid that is handed out again counts as
    // another process.
    EXPECT_EQ(odd.identity, (ProcessIdentity{42, 106030}));
    // The name itself holds parentheses, so it has to run to the last closing one in the stat
    // line; ending at the first would give "my (odd".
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

    // Each case gives the three sources of a name: the kernel's comm, the command line and the
    // target of the exe link, if there is one. The kernel keeps 15 bytes of a name, so a comm of
    // 15, such as averyveryverylo, may be cut, while a shorter one is taken as whole.
    struct Case {
        const char* name;
        std::string comm;
        std::string cmdline;
        std::optional<std::string> executable;
        std::string expected;
    };
    // A candidate replaces comm when its file name begins with it. "worker: idle" does not, so the
    // exe link decides; python3 and python3.11 do not either, so the cut name stays. bash has 4
    // bytes, so bash-completion is not taken although it begins with bash. The length 32 keeps the
    // NULs inside the first command line: 28 for the name, then 1 + 2 + 1.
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

// A scan reads every file into one buffer kept between files and scans: a file longer than any
// before it is read whole, and a shorter one read after it is read alone.
TEST(LinuxProcessUsageLoader, ReadsFilesLongerThanItsBufferWholeAndShorterOnesAlone) {
    testing::TemporaryDirectory proc;
    const std::string longName = "averyveryverylongprocessname";
    // The path is 6034 bytes long (5 + 6000 + 1 + 28) and the name that completes comm stands at
    // its very end, so it is lost if the read stops early.
    const std::string program = "/opt/" + std::string(6000, 'd') + "/" + longName;
    testing::writeText(proc / "5" / "stat", "5 (averyveryverylo) S 1 5 5 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 99 0 11 0\n");
    testing::writeText(proc / "5" / "cmdline", program + std::string("\0--flag\0", 8));
    testing::writeText(proc / "6" / "stat", "6 (short) S 1 6 6 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 100 0 2 0\n");
    testing::writeText(proc / "6" / "io", "read_bytes: 5\nwrite_bytes: 7\n");
    LinuxProcessUsageLoader loader(proc.path().string(), SystemClock::shared(), 100, 4096);
    // The second pass starts with a buffer that has already held the long command line, so pid 6
    // is read after it whatever order the folders came in.
    for (int scan = 0; scan < 2; ++scan) {
        const auto result = loader.load();
        ASSERT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(result));
        const auto& processes = std::get<ProcessUsageSnapshot>(result).processes;
        ASSERT_EQ(processes.size(), 2u);
        EXPECT_EQ(processes[0].name, longName) << "argv[0] of a command line longer than the buffer";
        EXPECT_EQ(processes[1], (ProcessUsageCounters{{6, 100}, "short", 0.02, 2 * 4096, 5, 7}));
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
    // The folder of process 300 exists but holds no process folders, so the listing itself
    // succeeds and the error differs from that of a missing root.
    LinuxProcessUsageLoader loader(processesSmall + "/300", SystemClock::shared(), 100, 4096);
    auto result = loader.load();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageReaderError>(result));
    EXPECT_EQ(std::get<ProcessUsageReaderError>(result).kind, ProcessUsageReaderError::Kind::noReadableProcesses);
}

TEST(LinuxProcessUsageLoader, ParsesStatAndIOText) {
    // A line is refused as a whole when the name has no parentheses around it or when the fields
    // end too early.
    EXPECT_FALSE(LinuxProcessUsageLoader::parseStat("12 no parentheses S 1"));
    EXPECT_FALSE(LinuxProcessUsageLoader::parseStat("12 (short) S 1 2 3"));
    // Fields are found by counting on from the closing parenthesis. With the state as field 3,
    // user ticks are field 14 (7), system ticks 15 (3), the start 22 (99) and resident pages 24
    // (11).
    auto empty = LinuxProcessUsageLoader::parseStat("5 () S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 99 0 11 0");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "") << "a blank name is read as it is; the ranking leaves it out";
    EXPECT_EQ(empty->userTicks + empty->systemTicks, 10u);
    EXPECT_EQ(empty->startTicks, 99u);
    EXPECT_EQ(empty->residentPages, 11u);

    // Both figures are required, while their order and a final newline do not matter.
    EXPECT_FALSE(LinuxProcessUsageLoader::parseIO("read_bytes: 5\n"));
    auto io = LinuxProcessUsageLoader::parseIO("write_bytes: 7\nread_bytes: 5");
    ASSERT_TRUE(io);
    EXPECT_EQ(io->readBytes, 5u);
    EXPECT_EQ(io->writtenBytes, 7u);
}

// A failed load and a pid that is not listed both give nullopt. The match is returned as a copy,
// so callers can pass the temporary result of load() directly.
std::optional<ProcessUsageCounters> processWithID(const ProcessUsageLoadResult& result, std::int32_t pid) {
    const auto* snapshot = std::get_if<ProcessUsageSnapshot>(&result);
    if (!snapshot) return std::nullopt;
    auto found = std::find_if(snapshot->processes.begin(), snapshot->processes.end(),
                              [pid](const auto& p) { return p.identity.processIdentifier == pid; });
    if (found == snapshot->processes.end()) return std::nullopt;
    return *found;
}

// A shell (pid 700) whose child wrote 377 MB and was reaped: the kernel adds the child's bytes to
// the shell's io, and the stat fields of waited-for children (cminflt, cutime) move with them.
// Its thread's io (task/700/io) carries only its own bytes.
TEST(LinuxProcessUsageLoader, AReapedChildsBytesNeverCountAsItsParents) {
    testing::TemporaryDirectory proc;
    // One scan's files and the totals expected after it. The steps share one loader, so their
    // order counts: up to the last step, each total is the one before plus what the interval adds.
    struct Step {
        const char* what;
        std::uint64_t start, reapedFaults, read, written;  // as the process's files say
        std::uint64_t threadWritten;                       // as its thread's io says
        std::uint64_t ownRead, ownWritten;                 // as the scan reports
    };
    auto write = [&](const Step& step) {
        // reapedFaults goes in as field 11 and a tenth of it as field 16, the faults and user time
        // of waited-for children. The process's own faults and ticks stay fixed, so these two are
        // the only sign of a reap in the file.
        testing::writeText(proc / "700" / "stat", "700 (bash) S 1 700 700 0 -1 4194560 900 " +
                                                      std::to_string(step.reapedFaults) + " 0 0 40 10 " +
                                                      std::to_string(step.reapedFaults / 10) + " 0 20 0 1 0 " +
                                                      std::to_string(step.start) + " 2000000 1200 0\n");
        auto io = [](std::uint64_t read, std::uint64_t written) {
            return "rchar: 1\nwchar: 1\nread_bytes: " + std::to_string(read) +
                   "\nwrite_bytes: " + std::to_string(written) + "\n";
        };
        testing::writeText(proc / "700" / "io", io(step.read, step.written));
        testing::writeText(proc / "700" / "task" / "700" / "io", io(4096, step.threadWritten));
    };
    LinuxProcessUsageLoader loader(proc.path().string(), SystemClock::shared(), 100, 4096);
    // Without a reap the process's growth counts: 12288 - 8192 adds 4096. With one, the growth of
    // its threads counts instead. At the first reap there are no earlier thread figures, so
    // nothing is added, not even the thread's own 1024. At the second the process grows by
    // 1,003,072 but the thread by 2048, so 2048 is added. At the third the base is the thread
    // figure of the quiet scan just before, so 8192 is added; a base left from the second reap
    // would give 12288.
    const Step steps[] = {
        {"first sight", 50, 10, 4096, 8192, 8192, 4096, 8192},
        {"its own writes", 50, 10, 4096, 12288, 12288, 4096, 12288},
        {"a child that wrote 377 MB was reaped, no thread figures yet", 50, 3000, 4096 + 1000, 12288 + 377'000'000,
         12288 + 1024, 4096, 12288},
        {"another child reaped while it wrote 2 kB of its own", 50, 6000, 4096 + 2000, 12288 + 378'003'072,
         12288 + 1024 + 2048, 4096, 12288 + 2048},
        {"its own again, no reap", 50, 6000, 4096 + 2000 + 512, 12288 + 378'003'072 + 4096, 12288 + 1024 + 6144,
         4096 + 512, 12288 + 2048 + 4096},
        {"a reap a scan after", 50, 9000, 4096 + 2000 + 512, 12288 + 379'003'072 + 4096 + 8192,
         12288 + 1024 + 6144 + 8192, 4096 + 512, 12288 + 2048 + 4096 + 8192},
        {"the pid taken by a new process", 90, 0, 100, 200, 200, 100, 200},
    };
    // The last step expects lower totals than those before it: start 90 instead of 50 makes it
    // another process, which begins with its own figures.
    for (const auto& step : steps) {
        write(step);
        const auto process = processWithID(loader.load(), 700);
        ASSERT_TRUE(process) << step.what;
        EXPECT_EQ(process->diskReadBytes, step.ownRead) << step.what;
        EXPECT_EQ(process->diskWrittenBytes, step.ownWritten) << step.what;
    }
}

// A thread seen at only one end of an interval with a reap adds nothing: a new thread's bytes
// cannot be told from the moment it started, an ended one's are already in the process's io.
TEST(LinuxProcessUsageLoader, InAnIntervalWithAReapOnlyThreadsSeenAtBothEndsCount) {
    testing::TemporaryDirectory proc;
    // Each call raises the reaped faults by one, so every interval in this test has a reap and the
    // thread figures decide. The process's write_bytes goes up by 1000 each time (1 is written as
    // 1000, 2 as 2000), and the totals leave that out.
    auto write = [&](std::uint64_t reapedFaults, const std::vector<std::pair<int, std::uint64_t>>& threads) {
        testing::writeText(proc / "800" / "stat", "800 (make) S 1 800 800 0 -1 0 0 " + std::to_string(reapedFaults) +
                                                      " 0 0 40 10 0 0 20 0 1 0 70 2000000 1200 0\n");
        testing::writeText(proc / "800" / "io", "read_bytes: 0\nwrite_bytes: " + std::to_string(reapedFaults) + "000\n");
        // Threads from the call before that are not in this one have to vanish from the task
        // folder, as they do when they end.
        std::filesystem::remove_all(proc / "800" / "task");
        for (const auto& [id, written] : threads) {
            testing::writeText(proc / "800" / "task" / std::to_string(id) / "io",
                               "read_bytes: 0\nwrite_bytes: " + std::to_string(written) + "\n");
        }
    };
    LinuxProcessUsageLoader loader(proc.path().string(), SystemClock::shared(), 100, 4096);
    auto written = [&] { return processWithID(loader.load(), 800)->diskWrittenBytes; };
    write(1, {{800, 0}, {801, 0}});
    const auto first = written();
    write(2, {{800, 100}, {801, 50}});
    EXPECT_EQ(written(), first) << "the first reap has no thread figures to compare with";
    // 800 grows from 100 to 300, which gives the 200. The 7000 bytes of 802 add nothing yet but
    // become its base for the next scan.
    write(3, {{800, 300}, {802, 7000}});
    EXPECT_EQ(written(), first + 200) << "801 ended, 802 began: only 800's growth";
    // 802 grows from 7000 to 7400 and 800 stands still, so 400 is added to the 200; 803 is new and
    // adds nothing.
    write(4, {{800, 300}, {802, 7400}, {803, 9}});
    EXPECT_EQ(written(), first + 600);
}

// Runs `writeInChild` in a forked child and reaps it; false when it or the fork failed.
bool forkWriteAndWait(const std::function<bool()>& writeInChild) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    // _exit leaves out the exit handlers and the flushing of stdio buffers inherited from the test
    // program, which could print its buffered output twice.
    if (child == 0) ::_exit(writeInChild() ? 0 : 1);
    int status = 0;
    // Waiting is what reaps the child and passes its io figures on, so callers can read them as
    // soon as this returns.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same with the kernel: the child's writes reach this process's /proc/self/io when it is
// reaped, and the scan leaves them out, while this process's own writes in an interval in which
// it also reaps a child still count. Written below the working folder, a disk-backed file system
// (tmpfs counts no written bytes).
TEST(LinuxProcessUsageLoader, ARealProcessThatWritesAndReapsCountsOnlyItsOwnBytes) {
    constexpr std::size_t childBytes = 16 << 20;
    constexpr std::size_t ownBytes = 8 << 20;
    const std::string file = (std::filesystem::current_path() / ("reaped-child-" + std::to_string(getpid()))).string();
    auto writeFile = [&file](std::size_t bytes) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        static const std::vector<char> chunk(1 << 20, 'x');
        bool ok = true;
        // Whole chunks of 1 MB are written, so the size has to be a multiple of that to be exact.
        // A short write counts as a failure.
        for (std::size_t done = 0; ok && done < bytes; done += chunk.size()) {
            ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
        }
        return ::close(fd) == 0 && ok;
    };
    auto kernelWritten = [] {
        return LinuxProcessUsageLoader::parseIO(readKernelFile("/proc/self/io").text)->writtenBytes;
    };
    LinuxProcessUsageLoader loader;
    auto scanWritten = [&] {
        const auto self = processWithID(loader.load(), getpid());
        return self ? self->diskWrittenBytes : 0;
    };

    const auto scannedBefore = scanWritten();
    const auto kernelBefore = kernelWritten();
    ASSERT_TRUE(forkWriteAndWait([&] { return writeFile(childBytes); }));
    // The premise is checked first: if the kernel had not passed on the child's bytes, the check
    // of the scan below would hold without proving anything.
    ASSERT_GE(kernelWritten() - kernelBefore, childBytes) << "the kernel adds a reaped child's bytes to its parent";
    const auto scannedAfterReap = scanWritten();
    // The 1 MB of room is for other bytes this process may write meanwhile. The totals are
    // unsigned, so one that fell would wrap round to a huge difference and fail here too.
    EXPECT_LT(scannedAfterReap - scannedBefore, 1u << 20) << "the child's 16 MB counted as this process's";

    // Its own 8 MB and a child's 16 MB reaped, both within one interval.
    ASSERT_TRUE(writeFile(ownBytes));
    // The scan after the first reap left thread figures to compare with, so this interval can
    // count the 8 MB. The growth has to be at least 8 MB and below 9 MB; with the child's bytes it
    // would be 24 MB.
    ASSERT_TRUE(forkWriteAndWait([&] { return writeFile(childBytes); }));
    const auto scannedAfterBoth = scanWritten();
    EXPECT_GE(scannedAfterBoth - scannedAfterReap, ownBytes) << "its own writes in an interval with a reap";
    EXPECT_LT(scannedAfterBoth - scannedAfterReap, ownBytes + (1u << 20)) << "with the reaped child's";

    ASSERT_TRUE(writeFile(ownBytes));
    EXPECT_GE(scanWritten() - scannedAfterBoth, ownBytes) << "its own writes in an interval without a reap";
    std::filesystem::remove(file);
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
    // comm is the cut form of the same name, so the full name has to begin with it.
    EXPECT_TRUE(own->name.starts_with(trimmed(readKernelFile("/proc/self/comm").text)));
    EXPECT_GT(own->residentMemoryBytes, 0u);
}

}  // namespace
}  // namespace pelorix::platform

#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/ProcMeminfoParser.h"

#include <gtest/gtest.h>

namespace pelorix::platform {
namespace {

const std::string fixtures = PELORIX_FIXTURES;
constexpr std::uint64_t KiB = 1024;

TEST(LinuxMemorySnapshotReaderTest, ReadsARealMachine) {
    LinuxMemorySnapshotReader reader(fixtures + "/proc/amd64-8core-vm", fixtures + "/sys/amd64-8core-vm");
    auto snapshot = reader.read();
    EXPECT_EQ(snapshot.installedMemoryBytes, 24682084 * KiB);
    // AnonPages 23528 + Shmem 12656 - Unevictable 23144
    EXPECT_EQ(snapshot.breakdown.appBytes, 13040 * KiB);
    // Unevictable 23144 + SUnreclaim 35104 + KernelStack 2932 + PageTables 2084 + SecPageTables 0
    // + Percpu 2880 + Hugetlb 0
    EXPECT_EQ(snapshot.breakdown.wiredBytes, 66144 * KiB);
    EXPECT_EQ(snapshot.breakdown.compressedBytes, 0u);
    // Cached 1026172 + Buffers 6784 - Shmem 12656
    EXPECT_EQ(snapshot.breakdown.cachedFilesBytes, 1020300 * KiB);
    EXPECT_EQ(snapshot.swap, (MemorySwapUsage{0, 0}));
    EXPECT_EQ(snapshot.pressureLevel, MemoryPressureLevel::normal);
}

TEST(LinuxMemorySnapshotReaderTest, WithoutPressureAccountingThereIsNoLevel) {
    LinuxMemorySnapshotReader reader(fixtures + "/proc/odd-no-pressure", fixtures + "/sys/none");
    EXPECT_EQ(reader.read().pressureLevel, std::nullopt);
}

TEST(LinuxMemorySnapshotReaderTest, FailuresCarryTheirKind) {
    struct Row {
        const char* proc;
        MemorySnapshotErrorKind kind;
        std::int32_t code;
    };
    const Row rows[] = {
        {"odd-meminfo-no-memtotal", MemorySnapshotErrorKind::malformedInstalledMemory, 0},
        {"odd-meminfo-missing-field", MemorySnapshotErrorKind::malformedStatistics, 0},
        {"does-not-exist", MemorySnapshotErrorKind::systemCall, ENOENT},
    };
    for (const auto& row : rows) {
        try {
            LinuxMemorySnapshotReader(fixtures + "/proc/" + row.proc, fixtures + "/sys/none").read();
            ADD_FAILURE() << row.proc << ": expected an error";
        } catch (const LinuxMemorySnapshotError& error) {
            EXPECT_EQ(error.kind(), row.kind) << row.proc;
            EXPECT_EQ(error.code(), row.code) << row.proc;
        }
    }
}

TEST(MeminfoParserTest, BreakdownStopsAtZeroAndNeverReportsNoWiredMemory) {
    auto values = parseMeminfo(
        "AnonPages: 100 kB\nShmem: 300 kB\nCached: 200 kB\nBuffers: 50 kB\nUnevictable: 500 kB\n"
        "SUnreclaim: 10 kB\nKernelStack: 20 kB\nPageTables: 30 kB\nZswap: 7 kB\nHugePages_Total: 4\n");
    auto breakdown = memoryBreakdown(values, 1000);
    EXPECT_EQ(breakdown.appBytes, 0u) << "more locked than anonymous memory";
    EXPECT_EQ(breakdown.cachedFilesBytes, 0u) << "more shared memory than cache";
    EXPECT_EQ(breakdown.wiredBytes, 560 * KiB);
    EXPECT_EQ(breakdown.compressedBytes, 7 * KiB + 1000);
    EXPECT_EQ(values.at("HugePages_Total"), 4u) << "a value without unit stays as written";

    auto allZero = parseMeminfo(
        "AnonPages: 0 kB\nShmem: 0 kB\nCached: 0 kB\nBuffers: 0 kB\nUnevictable: 0 kB\n"
        "SUnreclaim: 0 kB\nKernelStack: 0 kB\nPageTables: 0 kB\n");
    EXPECT_THROW(memoryBreakdown(allZero, 0), LinuxMemorySnapshotError);
}

TEST(MeminfoParserTest, SwapNeedsBothFieldsAndFreeWithinTotal) {
    EXPECT_EQ(swapUsage(parseMeminfo("SwapTotal: 100 kB\nSwapFree: 40 kB\n")), (MemorySwapUsage{60 * KiB, 100 * KiB}));
    EXPECT_EQ(swapUsage(parseMeminfo("SwapTotal: 100 kB\nSwapFree: 140 kB\n")), std::nullopt);
    EXPECT_EQ(swapUsage(parseMeminfo("SwapTotal: 100 kB\n")), std::nullopt);
}

TEST(MeminfoParserTest, MalformedLinesAreLeftOut) {
    auto values = parseMeminfo("MemTotal: x kB\nMemFree: 5 MB\n: 3 kB\nHuge: 99999999999999999999 kB\nOk: 1 kB");
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(values.at("Ok"), KiB);
}

TEST(MemoryPressureTest, LevelsFromTheTenSecondAverages) {
    struct Row {
        const char* text;
        std::optional<MemoryPressureLevel> level;
    };
    const Row rows[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         MemoryPressureLevel::normal},
        {"some avg10=12.50 avg60=3.00 avg300=1.00 total=9\nfull avg10=4.00 avg60=0 avg300=0 total=1\n",
         MemoryPressureLevel::warning},
        {"some avg10=40.00 avg60=3.00 avg300=1.00 total=9\nfull avg10=10.00 avg60=0 avg300=0 total=1",
         MemoryPressureLevel::critical},
        {"some avg10=9.99 avg60=0 avg300=0 total=0\n", MemoryPressureLevel::normal},
        {"some avg10=abc avg60=0 avg300=0 total=0\n", std::nullopt},
        {"full avg10=50.00 avg60=0 avg300=0 total=0\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parseMemoryPressure(row.text), row.level) << row.text;
}

}  // namespace
}  // namespace pelorix::platform

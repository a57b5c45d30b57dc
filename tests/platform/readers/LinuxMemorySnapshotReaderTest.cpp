/*
 * Checks how meminfo text, zram figures and pressure averages become a memory snapshot, first
 * through LinuxMemorySnapshotReader on fixture directories, then through the parsing functions on
 * inline text. parseMeminfo turns kB values into bytes, memoryBreakdown splits memory in use into
 * app, wired, compressed and cached parts, and availableMemoryShare supplies the share that
 * parseMemoryPressure weighs against the stalls. Byte counts are therefore written as kB figures
 * times KiB.
 */
#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/ProcMeminfoParser.h"

#include <gtest/gtest.h>

namespace pelorix::platform {
namespace {

const std::string fixtures = PELORIX_FIXTURES;
constexpr std::uint64_t KiB = 1024;

TEST(LinuxMemorySnapshotReaderTest, ReadsARealMachine) {
    LinuxMemorySnapshotReader reader(fixtures + "/proc/amd64-8core-vm", fixtures + "/sys/amd64-8core-vm");
    // In use is 1281592 kB; taking off 13040 app, 0 compressed and 1109740 cached leaves the
    // 158812 expected as wired.
    auto snapshot = reader.read();
    EXPECT_EQ(snapshot.installedMemoryBytes, 24682084 * KiB);
    // AnonPages 23528 + Shmem 12656 - Unevictable 23144
    EXPECT_EQ(snapshot.breakdown.appBytes, 13040 * KiB);
    // In use (MemTotal 24682084 - MemFree 23400492) less app, compressed and cached
    EXPECT_EQ(snapshot.breakdown.wiredBytes, 158812 * KiB);
    EXPECT_EQ(snapshot.breakdown.compressedBytes, 0u);
    // Buffers 6784 + Cached 1026172 + SReclaimable 89440 - Shmem 12656
    EXPECT_EQ(snapshot.breakdown.cachedFilesBytes, 1109740 * KiB);
    // Zero used of zero total is a valid reading, distinct from the nullopt that swapUsage gives
    // for fields it cannot use.
    EXPECT_EQ(snapshot.swap, (MemorySwapUsage{0, 0}));
    EXPECT_EQ(snapshot.pressureLevel, MemoryPressureLevel::normal);
}

// The figures `free -k` printed for each meminfo (bind-mounted over /proc/meminfo): cached files
// are its buff/cache less shared memory, and the four parts with free memory make up the total.
TEST(LinuxMemorySnapshotReaderTest, AgreesWithFreeOnADesktopAServerWithLargeSlabAndZram) {
    struct Row {
        const char* machine;
        std::uint64_t total, free, shared, buffCache;  // kB, as free printed them
        std::uint64_t zramBytes;                       // mem_used_total of the zram devices
    };
    const Row rows[] = {
        {"amd64-8core-vm", 24682084, 23400492, 12656, 1122396, 0},
        {"synthetic-desktop-16g", 16232040, 4127816, 712344, 6795980, 0},
        {"synthetic-server-large-slab", 65841900, 3184420, 96332, 46498544, 0},
        {"synthetic-zram-laptop", 7974688, 402316, 318776, 1931740, 731422720},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.machine);
        const auto snapshot =
            LinuxMemorySnapshotReader(fixtures + "/proc/" + row.machine, fixtures + "/sys/" + row.machine).read();
        const auto& parts = snapshot.breakdown;
        EXPECT_EQ(snapshot.installedMemoryBytes, row.total * KiB);
        // For the first row 1122396 - 12656 gives 1109740 kB, the same figure the test above adds
        // up from the meminfo fields.
        EXPECT_EQ(parts.cachedFilesBytes, (row.buffCache - row.shared) * KiB);
        // The zram figure is in bytes already, so it takes no KiB factor.
        EXPECT_EQ(parts.compressedBytes, row.zramBytes);
        // Wired is what remains of the memory in use, so the sum closes exactly as long as no part
        // was held at zero and wired was not raised to its minimum.
        EXPECT_EQ(parts.appBytes + parts.wiredBytes + parts.compressedBytes + parts.cachedFilesBytes + row.free * KiB,
                  row.total * KiB);
    }
}

TEST(LinuxMemorySnapshotReaderTest, WithoutPressureAccountingThereIsNoLevel) {
    LinuxMemorySnapshotReader reader(fixtures + "/proc/odd-no-pressure", fixtures + "/sys/none");
    // The read as a whole still succeeds: lacking pressure figures empties this one field and must
    // not pass for a normal level.
    EXPECT_EQ(reader.read().pressureLevel, std::nullopt);
}

TEST(LinuxMemorySnapshotReaderTest, FailuresCarryTheirKind) {
    struct Row {
        const char* proc;
        MemorySnapshotErrorKind kind;
        // The errno for a systemCall failure, 0 where the text was read but could not be used.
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
            // Reached only if read returned; without it a missing exception would let the row
            // pass.
            ADD_FAILURE() << row.proc << ": expected an error";
        } catch (const LinuxMemorySnapshotError& error) {
            EXPECT_EQ(error.kind(), row.kind) << row.proc;
            EXPECT_EQ(error.code(), row.code) << row.proc;
        }
    }
}

TEST(MeminfoParserTest, BreakdownStopsAtZeroAndNeverReportsNoWiredMemory) {
    // In kB, app is 100 + 300 - 500 and cached files are 50 + 200 + 40 - 300, both negative, so
    // each is held at zero where unsigned arithmetic would wrap to a huge number. The second
    // argument of memoryBreakdown is the zram use in bytes, added to Zswap.
    auto values = parseMeminfo(
        "MemTotal: 4000 kB\nMemFree: 3000 kB\nAnonPages: 100 kB\nShmem: 300 kB\nCached: 200 kB\nBuffers: 50 kB\n"
        "SReclaimable: 40 kB\nUnevictable: 500 kB\nSUnreclaim: 10 kB\nKernelStack: 20 kB\nPageTables: 30 kB\n"
        "Zswap: 7 kB\nHugePages_Total: 4\n");
    auto breakdown = memoryBreakdown(values, 1000);
    EXPECT_EQ(breakdown.appBytes, 0u) << "more locked than anonymous memory";
    EXPECT_EQ(breakdown.cachedFilesBytes, 0u) << "more shared memory than cache";
    // In use 1000 kB less compressed 7 kB + 1000 bytes
    EXPECT_EQ(breakdown.wiredBytes, 993 * KiB - 1000);
    EXPECT_EQ(breakdown.compressedBytes, 7 * KiB + 1000);
    EXPECT_EQ(values.at("HugePages_Total"), 4u) << "a value without unit stays as written";

    // Figures taken at different instants can leave less in use than the kernel itemises.
    auto mostlyFree = parseMeminfo(
        "MemTotal: 4000 kB\nMemFree: 3990 kB\nAnonPages: 0 kB\nShmem: 0 kB\nCached: 0 kB\nBuffers: 0 kB\n"
        "SReclaimable: 0 kB\nUnevictable: 0 kB\nSUnreclaim: 10 kB\nKernelStack: 20 kB\nPageTables: 30 kB\n");
    // Only 10 kB are in use, but SUnreclaim, KernelStack and PageTables add up to 10 + 20 + 30 =
    // 60 kB, and that larger sum becomes wired. The text has no Zswap line either, which counts as
    // zero and is no error.
    EXPECT_EQ(memoryBreakdown(mostlyFree, 0).wiredBytes, 60 * KiB);

    auto allZero = parseMeminfo(
        "MemTotal: 4000 kB\nMemFree: 4000 kB\nAnonPages: 0 kB\nShmem: 0 kB\nCached: 0 kB\nBuffers: 0 kB\n"
        "SReclaimable: 0 kB\nUnevictable: 0 kB\nSUnreclaim: 0 kB\nKernelStack: 0 kB\nPageTables: 0 kB\n");
    // Nothing in use and nothing itemised leaves zero wired memory, which is refused as an error
    // instead of being reported.
    EXPECT_THROW(memoryBreakdown(allZero, 0), LinuxMemorySnapshotError);
}

TEST(MeminfoParserTest, SwapNeedsBothFieldsAndFreeWithinTotal) {
    // The pair is used, then total: 100 - 40 = 60 kB used. With 140 kB free of 100 the subtraction
    // would wrap, so the next case yields no value.
    EXPECT_EQ(swapUsage(parseMeminfo("SwapTotal: 100 kB\nSwapFree: 40 kB\n")), (MemorySwapUsage{60 * KiB, 100 * KiB}));
    EXPECT_EQ(swapUsage(parseMeminfo("SwapTotal: 100 kB\nSwapFree: 140 kB\n")), std::nullopt);
    EXPECT_EQ(swapUsage(parseMeminfo("SwapTotal: 100 kB\n")), std::nullopt);
}

TEST(MeminfoParserTest, MalformedLinesAreLeftOut) {
    // Dropped in turn: a value that is no number, a unit other than kB, an empty name, and a
    // number beyond 64 bits. The last line counts although no newline ends it.
    auto values = parseMeminfo("MemTotal: x kB\nMemFree: 5 MB\n: 3 kB\nHuge: 99999999999999999999 kB\nOk: 1 kB");
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(values.at("Ok"), KiB);
}

// A warning takes both stalls and scarcity: 12.50 warns at a share of 0.199 but not at 0.2, and
// 9.99 stays normal even at 0.01. The critical row holds at 0.84, so plentiful memory does not
// soften it. A missing full line is accepted, while a missing or unreadable some line gives no
// level.
TEST(MemoryPressureTest, LevelsFromTheTenSecondAveragesAndTheMemoryAvailable) {
    struct Row {
        const char* text;
        double availableShare;
        std::optional<MemoryPressureLevel> level;
    };
    const char* someStalls = "some avg10=12.50 avg60=3.00 avg300=1.00 total=9\nfull avg10=4.00 avg60=0 avg300=0 total=1\n";
    const Row rows[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 0.05,
         MemoryPressureLevel::normal},
        {someStalls, 0.1, MemoryPressureLevel::warning},
        {someStalls, 0.199, MemoryPressureLevel::warning},
        // One memory-limited group thrashing on zram while the machine has most of its memory free.
        {someStalls, 0.2, MemoryPressureLevel::normal},
        {someStalls, 0.84, MemoryPressureLevel::normal},
        {"some avg10=40.00 avg60=3.00 avg300=1.00 total=9\nfull avg10=10.00 avg60=0 avg300=0 total=1", 0.84,
         MemoryPressureLevel::critical},
        {"some avg10=9.99 avg60=0 avg300=0 total=0\n", 0.01, MemoryPressureLevel::normal},
        {"some avg10=abc avg60=0 avg300=0 total=0\n", 0.01, std::nullopt},
        {"full avg10=50.00 avg60=0 avg300=0 total=0\n", 0.01, std::nullopt},
        {"", 0.01, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(parseMemoryPressure(row.text, row.availableShare), row.level) << row.text << row.availableShare;
    }
}

// The machines' own files: the available share comes from MemAvailable, or from MemFree and the
// cached files where a kernel does not give it.
TEST(MemoryPressureTest, AGroupThrashingOnZramIsNoPressureOnAMachineWithMemoryToSpare) {
    const auto snapshot = LinuxMemorySnapshotReader(fixtures + "/proc/synthetic-group-thrashing-zram",
                                                    fixtures + "/sys/synthetic-zram-laptop")
                              .read();
    EXPECT_EQ(snapshot.pressureLevel, MemoryPressureLevel::normal) << "some avg10=31.52 with 84 % available";

    auto values = parseMeminfo("MemTotal: 1000 kB\nMemFree: 50 kB\nMemAvailable: 840 kB\n");
    // MemAvailable wins where present, 840 / 1000, and MemFree is then ignored. Without it the
    // share is (50 free + 100 cached files) / 1000 = 0.15.
    EXPECT_DOUBLE_EQ(availableMemoryShare(values, MemoryBreakdown{}), 0.84);
    values = parseMeminfo("MemTotal: 1000 kB\nMemFree: 50 kB\n");
    EXPECT_DOUBLE_EQ(availableMemoryShare(values, MemoryBreakdown{0, 0, 0, 100 * KiB}), 0.15);
}

}  // namespace
}  // namespace pelorix::platform

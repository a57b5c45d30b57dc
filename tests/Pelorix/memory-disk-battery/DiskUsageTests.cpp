/*
 * Follows disk data from raw counters and file system figures to rates, texts, bars and the
 * animated chart. DiskUsageModel turns growing byte counters into rates between two updates,
 * DiskUsageSampler feeds it from a reader and a clock, and the presentations work from the
 * resulting DiskUsageState. The model and sampler tests are chains in which each step is the
 * baseline for the next, so steps cannot be reordered or removed on their own. Two tests depend on
 * the machine: one needs a locale with a decimal comma, the other compares against the df command.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <limits>
#include <sstream>

#include "Pelorix/memory-disk-battery/DiskHero.h"
#include "Pelorix/memory-disk-battery/DiskPresentation.h"
#include "Pelorix/memory-disk-battery/DiskSpaceValueFormatter.h"
#include "Pelorix/memory-disk-battery/DiskUsageIndicator.h"
#include "Pelorix/memory-disk-battery/DiskUsageSampler.h"
#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleSampler.h"
#include "platform/readers/VolumeProbes.h"

namespace pelorix {
namespace {

static_assert(ModuleSampler<DiskUsageSampler>);
static_assert(ModuleHistoryIndicator<DiskUsageIndicator>);
static_assert(ProcessUsageMeasurementState<DiskUsageState>);

constexpr std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();

TEST(DiskSpaceValueFormatter, DecimalTextsAndSpokenTexts) {
    struct Case {
        std::uint64_t bytes;
        const char* display;
        const char* spoken;
    };
    // Units go by thousands and are chosen after rounding: 999499 stays at 999 KB, but 999500
    // would round to 1000 KB and so becomes 1 MB. Kilobytes are whole numbers, while gigabytes and
    // above have up to two decimals without trailing zeros. The spoken plural follows the rounded
    // number, so 1049 bytes is one kilobyte.
    for (const auto& c :
         {Case{0, "0 bytes", "0 bytes"}, Case{1, "1 byte", "1 byte"}, Case{2, "2 bytes", "2 bytes"},
          Case{999, "999 bytes", "999 bytes"}, Case{1000, "1 KB", "1 kilobyte"}, Case{1049, "1 KB", "1 kilobyte"},
          Case{1499, "1 KB", "1 kilobyte"}, Case{1500, "2 KB", "2 kilobytes"}, Case{999499, "999 KB", "999 kilobytes"},
          Case{999500, "1 MB", "1 megabyte"}, Case{1000000, "1 MB", "1 megabyte"},
          Case{1500000000, "1.5 GB", "1.5 gigabytes"}, Case{1234567890, "1.23 GB", "1.23 gigabytes"},
          Case{999999999999ULL, "1 TB", "1 terabyte"}, Case{maxBytes, "18.45 EB", "18.45 exabytes"}}) {
        EXPECT_EQ(DiskSpaceValueFormatter::text(c.bytes), c.display) << c.bytes;
        EXPECT_EQ(DiskSpaceValueFormatter::spokenText(c.bytes), c.spoken) << c.bytes;
    }
}

TEST(DiskSpaceValueFormatter, IgnoresTheProcessLocale) {
    // Passing a null pointer asks for the current locale without changing it. The name is copied
    // into a string because a later setlocale call may overwrite the returned buffer.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // With a decimal point in the locale the test would prove nothing, so it is skipped. A failed
    // setlocale changes nothing, so there is nothing to restore on that path.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "needs locale de_DE.UTF-8 or fr_FR.UTF-8: no locale with a decimal comma installed";
    }
    EXPECT_EQ(DiskSpaceValueFormatter::text(1500000000), "1.5 GB");
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run afterwards.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

DiskDeviceCounters disk(std::uint64_t id, std::uint64_t read, std::uint64_t written) {
    return {id, read, written};
}

// Feeds one model a sequence of counters and uptimes. The continuity number tells runs apart: it
// goes up whenever rates before and after a point must not be joined.
TEST(DiskUsageModel, RatesAndTheContinuityOfRuns) {
    DiskUsageModel model;
    // Volumes and processes are passed as placeholders, since only the activity is of interest.
    // Every call changes the model, so the uptimes have to be read in sequence.
    auto step = [&](std::vector<DiskDeviceCounters> devices, double uptime) {
        return model.update({}, devices, TopProcessesState::collecting(), uptime).sample()->activity;
    };
    auto continuity = [&] { return model.activityContinuity(); };

    EXPECT_EQ(step({disk(1, 0, 0)}, 10), DiskActivityState::collecting());
    EXPECT_EQ(continuity(), 0u);
    EXPECT_EQ(step({disk(1, 10'000'000, 0)}, 11), DiskActivityState::known({10'000'000, 0}));
    // The 500 bytes were written in half a second, which makes 1000 per second. Dividing by a
    // nominal interval of one second would give 500.
    EXPECT_EQ(step({disk(1, 10'000'000, 500)}, 11.5), DiskActivityState::known({0, 1000}))
        << "the exact elapsed uptime divides the difference";

    // A disk attached: one sample collecting in a new run, then rates over the new set.
    EXPECT_EQ(step({disk(1, 10'000'000, 500), disk(2, 0, 0)}, 12), DiskActivityState::collecting());
    EXPECT_EQ(continuity(), 1u);
    EXPECT_EQ(step({disk(1, 10'000'000, 500), disk(2, 100, 0)}, 13), DiskActivityState::known({100, 0}));

    // A counter going backwards breaks the run; the next sample collects, the one after measures.
    EXPECT_EQ(step({disk(1, 0, 500), disk(2, 100, 0)}, 14), DiskActivityState::unavailable());
    // The backward step also drops the baseline, so the next update has nothing to compare with
    // and collects again, although its counters are the same.
    EXPECT_EQ(continuity(), 2u);
    EXPECT_FALSE(model.hasBaseline());
    EXPECT_EQ(step({disk(1, 0, 500), disk(2, 100, 0)}, 15), DiskActivityState::collecting());
    EXPECT_EQ(step({disk(1, 50, 500), disk(2, 100, 0)}, 16), DiskActivityState::known({50, 0}));

    struct Break {
        const char* name;
        std::vector<DiskDeviceCounters> devices;
        double uptime;
    };
    // Three breaks in a row, each of which must raise the continuity by one even though no
    // measured rate lies between them. Repeated identifiers make it unclear which counter belongs
    // to which disk, and an uptime that is not a number gives no usable interval.
    for (const auto& b : {Break{"a repeated identifier", {disk(1, 50, 500), disk(1, 60, 500)}, 17},
                          Break{"no disks", {}, 18}, Break{"uptime not finite", {disk(1, 0, 0)}, NAN}}) {
        const auto before = continuity();
        EXPECT_EQ(step(b.devices, b.uptime), DiskActivityState::unavailable()) << b.name;
        EXPECT_EQ(continuity(), before + 1) << b.name;
    }
    // Valid input after the breaks starts a new baseline. Repeating the same uptime next gives an
    // interval of zero, which cannot be divided by.
    EXPECT_EQ(step({disk(1, 0, 0)}, 20), DiskActivityState::collecting());
    EXPECT_EQ(step({disk(1, 0, 0)}, 20), DiskActivityState::unavailable()) << "no time elapsed";
}

TEST(DiskUsageModel, TotalsSaturateInsteadOfOverflowing) {
    DiskUsageModel model;
    model.update({}, {disk(1, 0, 0), disk(2, 0, 0)}, TopProcessesState::collecting(), 1);
    // Both disks grow by maxBytes, so their sum does not fit in 64 bits and is held at maxBytes.
    // Uptime runs from 1 to 3, hence the division by two.
    const auto activity =
        model.update({}, {disk(1, maxBytes, 0), disk(2, maxBytes, 0)}, TopProcessesState::collecting(), 3)
            .sample()
            ->activity;
    EXPECT_EQ(activity, DiskActivityState::known({static_cast<double>(maxBytes) / 2, 0}));
}

// Hands out the stored snapshot, or throws while fail is set, as if the volumes could not be
// listed. The stored snapshot survives a failure, so the tests can switch back without setting it
// up again.
struct FakeDiskReader final : DiskSnapshotReading {
    mutable bool fail = false;
    mutable DiskSnapshot snapshot;
    DiskSnapshot read() const override {
        if (fail) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::volumeEnumerationFailed, 2);
        return snapshot;
    }
};

TEST(DiskUsageSampler, AVolumeFailureStartsANewRun) {
    auto reader = std::make_shared<FakeDiskReader>();
    reader->snapshot.devices = {disk(1, 0, 0)};
    // The clock moves when told to, which makes the elapsed time exact. The sampler holds a plain
    // pointer to it, so the clock is declared first and destroyed last.
    platform::VirtualClock clock;
    DiskUsageSampler sampler;
    sampler.snapshotReader = reader;
    sampler.clock = &clock;
    EXPECT_EQ(sampler.sample().sample()->activity, DiskActivityState::collecting());
    reader->snapshot.devices = {disk(1, 3000, 0)};
    // Exactly one second passes, so 3000 bytes become 3000 per second. The sample after that is
    // taken without advancing the clock and finds no elapsed time.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(sampler.sample().sample()->activity, DiskActivityState::known({3000, 0}));
    EXPECT_EQ(sampler.sample().sample()->activity, DiskActivityState::unavailable()) << "no time elapsed";

    reader->fail = true;
    // A failed read makes the whole state unavailable, volumes included, and not just the
    // activity.
    EXPECT_EQ(sampler.sample(), DiskUsageState::unavailable());
    reader->fail = false;
    const auto after = sampler.sample();
    EXPECT_EQ(after.sample()->activity, DiskActivityState::collecting());
    // The continuity is back at 0, the value a new model starts with, instead of being one higher
    // than before the failure.
    EXPECT_EQ(after.sample()->activityContinuity, 0u);
    EXPECT_EQ(after.sample()->topProcesses, TopProcessesState::unavailable()) << "no process reader";
}

// The identifier and mount path are derived from the name: Data becomes Data-id and /Data. The
// expected labels further down rely on this.
DiskVolumeSnapshot volume(std::string name, bool startup, std::optional<DiskVolumeCapacity> capacity,
                          DiskVolumeKind kind = DiskVolumeKind::internal) {
    return {name + "-id", name, "/" + name, kind, capacity, startup};
}

// Without an activity argument the sample counts as still collecting, which several tests below
// use as their quick way to that state.
DiskUsageState known(std::vector<DiskVolumeSnapshot> volumes,
                     DiskActivityState activity = DiskActivityState::collecting()) {
    DiskUsageSample sample;
    sample.volumes = std::move(volumes);
    sample.activity = activity;
    return DiskUsageState::known(sample);
}

TEST(DiskIndicator, SpacePresentation) {
    // The capacity is given as total, used, available. The bar shows used over used plus
    // available, here 250 of 1000, or 0.25.
    const auto work = volume("Work", true, DiskVolumeCapacity{1'000'000'000'000, 250'000'000'000, 750'000'000'000});
    auto space = DiskUsageIndicator::menuBarPresentation(known({work}), {}, DiskMenuBarPresentation::space);
    EXPECT_EQ(space.barFraction, 0.25);
    EXPECT_EQ(space.tooltip, "Work: 250 GB used, 750 GB available");
    EXPECT_EQ(space.accessibilityLabel, "Work, 250 gigabytes used, 750 gigabytes available");
    EXPECT_TRUE(space.textRows.empty());

    struct Case {
        const char* name;
        DiskUsageState state;
        const char* text;
    };
    // More used than the total, a total of zero and a missing capacity all count as unknown space.
    // A volume that is not the startup volume does not stand in for it. In every case the bar
    // stays empty and a dash is shown.
    for (const auto& c :
         {Case{"used above total", known({volume("A", true, DiskVolumeCapacity{10, 11, 0})}),
               "Startup Volume space unavailable"},
          Case{"empty total", known({volume("A", true, DiskVolumeCapacity{0, 0, 0})}),
               "Startup Volume space unavailable"},
          Case{"no capacity", known({volume("A", true, std::nullopt)}), "Startup Volume space unavailable"},
          Case{"no startup volume", known({volume("A", false, DiskVolumeCapacity{10, 1, 1})}),
               "Startup Volume space unavailable"},
          Case{"collecting", DiskUsageState::collecting(), "Collecting disk space"},
          Case{"unavailable", DiskUsageState::unavailable(), "Disk space unavailable"}}) {
        const auto p = diskSpacePresentation(c.state);
        EXPECT_FALSE(p.barFraction) << c.name;
        EXPECT_EQ(p.nothingToReportText, "\u2014") << c.name;
        EXPECT_EQ(p.tooltip, c.text) << c.name;
    }
    const auto oneByte = volume("One", true, DiskVolumeCapacity{10, 1, 9});
    EXPECT_EQ(diskSpaceTexts(known({oneByte})),
              (DiskSpaceTexts{"One: 1 byte used, 9 bytes available", "One, 1 byte used, 9 bytes available"}));
    // A second startup volume further down is ignored.
    const auto second = volume("Second", true, DiskVolumeCapacity{10, 5, 5});
    // The first volume is skipped because it is not a startup volume, and One gives 1 of 10, or
    // 0.1. Taking the last startup volume instead would give 0.5.
    EXPECT_EQ(diskSpacePresentation(known({volume("A", false, std::nullopt), oneByte, second})).barFraction, 0.1);
    // This variant gives the space presentation even when activity is asked for.
    EXPECT_EQ(DiskUsageIndicator::ambrelMenuBarPresentation(DiskMenuBarPresentation::activity),
              DiskMenuBarPresentation::space);
}

TEST(DiskIndicator, ActivityPresentation) {
    // The two text rows round 1,234,567 to 1 MB, while the tooltip keeps two decimals. A rate of
    // zero is written as 0 B/s, not as the 0 bytes used for sizes.
    const auto p = DiskUsageIndicator::menuBarPresentation(known({}, DiskActivityState::known({1'234'567, 0})), {},
                                                           DiskMenuBarPresentation::activity);
    ASSERT_EQ(p.textRows.size(), 2u);
    EXPECT_EQ(p.textRows[0].text, "R 1 MB/s");
    EXPECT_EQ(p.textRows[1].text, "W 0 B/s");
    EXPECT_EQ(p.tooltip, "Disk read: 1.23 MB/s\nDisk write: 0 B/s");
    EXPECT_EQ(p.accessibilityLabel, "Disk read 1.23 MB/s, disk write 0 B/s");
    EXPECT_FALSE(p.barFraction);

    EXPECT_EQ(diskActivityMenuBarPresentation(known({})).tooltip, "Collecting disk activity");
    EXPECT_EQ(diskActivityMenuBarPresentation(DiskUsageState::unavailable()).tooltip, "Disk activity unavailable");
    // A negative rate inside a known activity is treated as unavailable, so the presentation does
    // not rely on the model having filtered it.
    EXPECT_EQ(diskActivityMenuBarPresentation(known({}, DiskActivityState::known({-1, 0}))).tooltip,
              "Disk activity unavailable");

    EXPECT_EQ(DiskActivityPresentation::make(known({}, DiskActivityState::known({1'234'567, 0}))),
              (DiskActivityPresentation{"1.23 MB/s", "0 B/s", std::nullopt,
                                        "Current disk read: 1.23 MB/s, current disk write: 0 B/s"}));
    EXPECT_EQ(DiskActivityPresentation::make(DiskUsageState::collecting()).guidance, "Collecting disk activity\u2026");
    EXPECT_EQ(DiskActivityPresentation::make(known({}, DiskActivityState::unavailable())).guidance,
              "Disk activity is currently unavailable.");

    EXPECT_EQ(diskMenuBarPresentationFromStoredValue("activity"), DiskMenuBarPresentation::activity);
    // Both this value and a missing setting lead to the space presentation.
    EXPECT_EQ(diskMenuBarPresentationFromStoredValue("bar"), DiskMenuBarPresentation::space);
    EXPECT_EQ(diskMenuBarPresentationFromStoredValue(std::nullopt), DiskMenuBarPresentation::space);
}

TEST(DiskIndicator, PopoverHeightFollowsTheVolumes) {
    EXPECT_EQ(DiskUsageIndicator::popoverContentSize(DiskUsageState::collecting()), (platform::Size{320, 415}));
    // The position in the list is the number of volumes. From one to three volumes each adds 58,
    // giving 431, 489 and 547; a fourth would reach 605, but the height stops at 581. No volumes
    // gives 415, the same as while collecting.
    const std::vector<double> heights{415, 431, 489, 547, 581, 581, 581, 581, 581, 581, 581};
    for (std::size_t count = 0; count < heights.size(); ++count) {
        std::vector<DiskVolumeSnapshot> volumes(count, volume("V", false, std::nullopt));
        EXPECT_EQ(DiskUsageIndicator::popoverContentSize(known(volumes)).height, heights[count]) << count;
    }
}

// Missing figures become 0. If the total is missing, the zero total makes the presentations treat
// the space as unknown.
DiskVolumeCapacity capacityOf(const platform::VolumeSpace& space) {
    return {space.totalBytes.value_or(0), space.usedBytes.value_or(0), space.availableBytes.value_or(0)};
}

// statvfs figures with blocks kept for root: used and available are df -B1's Used and Avail, and
// the bar and the row show df's Use% (used over used plus available; df rounds it up).
TEST(DiskPresentation, SpaceFractionIsDfsUseOfWhatAUserCanHave) {
    struct Row {
        const char* name;
        fsblkcnt_t blocks, free, available;
        double fraction;
    };
    // In the first row 950,000 blocks are used and none are left for users, so the bar is full,
    // while used over total would show 0.95. In the last row used and available are both 0, and
    // the fraction must be 0 instead of the result of dividing zero by zero.
    const Row rows[] = {
        {"a default ext4 volume a user has filled (df: 100%)", 1'000'000, 50'000, 0, 1.0},
        {"this machine's root, most blocks kept for root (df: 47%)", 66'053'021, 54'509'767, 13'541'043,
         11'543'254.0 / (11'543'254.0 + 13'541'043.0)},
        {"no blocks kept (df: 60%)", 1000, 400, 400, 0.6},
        {"every block kept, none used (df: -)", 100, 100, 0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The braces set every field to zero, so the four fields assigned below are the only
        // input. The block counts are in units of f_frsize, here 4096 bytes.
        struct statvfs info {};
        info.f_frsize = 4096;
        info.f_blocks = row.blocks;
        info.f_bfree = row.free;
        info.f_bavail = row.available;
        const auto space = platform::volumeSpaceOf(info);
        EXPECT_EQ(space.usedBytes, (row.blocks - row.free) * 4096);
        EXPECT_EQ(space.availableBytes, row.available * 4096);
        EXPECT_EQ(space.totalBytes, row.blocks * 4096);

        const auto root = volume("Root", true, capacityOf(space));
        const auto bar = diskSpacePresentation(known({root})).barFraction;
        ASSERT_TRUE(bar);
        EXPECT_NEAR(*bar, row.fraction, 1e-12);
        // The row and the menu bar must agree exactly, so this compares without the tolerance used
        // for the expected fraction.
        EXPECT_EQ(DiskVolumeRowPresentation::make(root).usedFraction, bar);
    }
}

// What df -B1 prints for the file system of the working folder, beside the figures statvfs gives
// the disk reader. Both are asked within a moment, but other programs may write in between.
TEST(DiskPresentation, AgreesWithDfOnThisMachine) {
    // The working folder is used for both measurements, so they refer to the same file system.
    const std::string folder = std::filesystem::current_path().string();
    auto space = platform::StatvfsVolumeSpaceProbe().space(folder);
    // Giving pclose to the pointer closes the pipe on every way out, including a failed assertion
    // below.
    std::unique_ptr<FILE, int (*)(FILE*)> df(
        ::popen(("df -B1 --output=size,used,avail,pcent '" + folder + "'").c_str(), "r"), ::pclose);
    // Both checks come after both measurements, which keeps the time between the two readings
    // short.
    ASSERT_TRUE(space);
    ASSERT_TRUE(df);
    std::string text;
    for (char buffer[256]; std::fgets(buffer, sizeof buffer, df.get());) text += buffer;
    std::istringstream lines(text);
    std::string header;
    // Drops the column titles, because the figures are on the second line.
    std::getline(lines, header);
    std::uint64_t size = 0, used = 0, available = 0;
    double percent = -1;
    char sign = 0;
    // The percentage is read as a number followed by its sign, so 47% gives 47 and a separate
    // character. If any column cannot be read, the test stops and prints the whole output.
    ASSERT_TRUE(lines >> size >> used >> available >> percent >> sign) << text;

    const double drift = 0.005 * static_cast<double>(size);  // other writers meanwhile
    // Other writers change how much is used but not the size, so the total must match exactly
    // while the other two are allowed to drift.
    EXPECT_EQ(space->totalBytes, size);
    EXPECT_NEAR(static_cast<double>(*space->usedBytes), static_cast<double>(used), drift);
    EXPECT_NEAR(static_cast<double>(*space->availableBytes), static_cast<double>(available), drift);
    const auto bar = diskSpacePresentation(known({volume("Here", true, capacityOf(*space))})).barFraction;
    ASSERT_TRUE(bar);
    // df rounds up to a whole percent, so a correct bar may lie almost one point below it.
    EXPECT_NEAR(*bar * 100, percent, 1.0) << "df says " << percent << "%";
}

TEST(DiskPresentation, VolumeRowsAndListTexts) {
    // Used and available are 500 and 1500 billion bytes, which gives a fraction of 0.25. The sizes
    // are in decimal units, so the total reads 2 TB.
    const auto row = DiskVolumeRowPresentation::make(
        volume("Data", false, DiskVolumeCapacity{2'000'000'000'000, 500'000'000'000, 1'500'000'000'000},
               DiskVolumeKind::external));
    EXPECT_EQ(row.kindText, "External Volume");
    EXPECT_EQ(row.usedText, "500 GB");
    EXPECT_EQ(row.availableText, "1.5 TB available");
    EXPECT_EQ(row.totalText, "2 TB");
    EXPECT_EQ(row.usedFraction, 0.25);
    EXPECT_EQ(row.accessibilityLabel,
              "Data, External Volume, mounted at /Data, 500 gigabytes used, 1.5 terabytes available, 2 terabytes total");
    EXPECT_EQ(row.tooltip, "/Data");
    // A used figure above the total makes every number unreliable, so the total is blanked as
    // well. The startup flag decides the kind text here, although the helper marks the volume as
    // internal.
    const auto broken = DiskVolumeRowPresentation::make(volume("Root", true, DiskVolumeCapacity{10, 11, 0}));
    EXPECT_EQ(broken.kindText, "Startup Volume");
    EXPECT_EQ(broken.usedText, "\u2014");
    EXPECT_EQ(broken.totalText, "\u2014");
    EXPECT_EQ(broken.guidance, "Space unavailable");
    EXPECT_EQ(broken.accessibilityLabel, "Root, Startup Volume, mounted at /Root, space unavailable");

    EXPECT_EQ(diskVolumeListTexts(DiskUsageState::collecting()).guidance, "Collecting mounted Volumes\u2026");
    EXPECT_EQ(diskVolumeListTexts(DiskUsageState::unavailable()).guidance,
              "Mounted Volumes are currently unavailable.");
    // An empty list in a known state has its own message, so it is not mistaken for still
    // collecting or for a failure.
    EXPECT_EQ(diskVolumeListTexts(known({})).guidance, "No mounted Volumes are reporting.");
    // A volume whose capacity is unknown still gets a row; otherwise a mounted volume would vanish
    // from the list.
    EXPECT_EQ(diskVolumeListTexts(known({volume("A", true, std::nullopt)})).rows.size(), 1u);
    EXPECT_EQ(diskHistoryWindowText(), "60 seconds");
}

DiskUsageSample measured(double read, double written) {
    DiskUsageSample sample;
    sample.activity = DiskActivityState::known({read, written});
    return sample;
}

TEST(DiskHero, SlotsPeaksAndTheMovingScale) {
    // With no history the scale rests at its floor of 2,000,000 bytes per second and the 60 slots
    // are all empty.
    const auto empty = DiskHeroPresentation::make(DiskUsageState::collecting(), {});
    EXPECT_EQ(empty.state, DiskHeroPresentation::State::collectingActivity);
    EXPECT_EQ(empty.read.scaleBytesPerSecond, 2'000'000);
    EXPECT_FALSE(empty.read.peakFraction);
    EXPECT_EQ(empty.read.rateValueText, "\u2014");
    EXPECT_EQ(empty.read.historySlots, std::vector<std::optional<double>>(60));

    // Ten samples fill the last ten of 60 slots, so history index 0 lands in slot 50 and index 9
    // in slot 59. The two samples spoiled below therefore show up as gaps in slots 54 and 55.
    std::vector<DiskUsageSample> history(10, measured(100'000, 10'000'000));
    history[4].activity = DiskActivityState::unavailable();
    history[5] = measured(NAN, 0);
    const auto slots = heroSlots(diskActivityChartSamples(history), &DiskActivityChartSample::readFraction);
    EXPECT_FALSE(slots[49]);
    EXPECT_TRUE(slots[50]);
    EXPECT_FALSE(slots[54]) << "unmeasured seconds leave gaps";
    EXPECT_FALSE(slots[55]);
    EXPECT_TRUE(slots[59]);

    // The current write rate is half the peak in the history. The peak of 10,000,000 sets the
    // write scale, so the live fraction is 0.5 and the peak sits at 1.
    DiskUsageSample current = measured(100'000, 5'000'000);
    const auto hero = DiskHeroPresentation::make(DiskUsageState::known(current), history);
    EXPECT_EQ(hero.state, DiskHeroPresentation::State::measured);
    EXPECT_EQ(hero.read.scaleBytesPerSecond, 2'000'000) << "a low peak keeps the floor";
    EXPECT_FALSE(hero.read.peakFraction) << "0.05 is below the peak mark";
    // The read rate is 100,000 on a scale of 2,000,000, which gives 0.05.
    EXPECT_NEAR(*hero.read.historySlots[59], 0.05, 1e-12);
    EXPECT_EQ(hero.write.scaleBytesPerSecond, 10'000'000);
    EXPECT_EQ(hero.write.peakFraction, 1.0);
    EXPECT_EQ(hero.write.liveFraction, 0.5);
    // The rate is three times the scale, so the fraction is capped at 1 to keep it inside the
    // chart.
    EXPECT_EQ(DiskHeroPresentation::Direction::make(30'000'000, 10'000'000, {}).liveFraction, 1)
        << "a rate above the scale";
    EXPECT_EQ(hero.accessibilityLabel,
              "Current disk read: 100 KB/s, current disk write: 5 MB/s. Recent disk activity history, 60-second "
              "window. Peak read: 100 KB/s, peak write: 10 MB/s.");
    EXPECT_EQ(diskActivityHistoryAccessibilityLabel({}),
              "Recent disk activity history, 60-second window. Peak read unavailable, peak write unavailable.");
}

TEST(DiskHero, InterpolationKeepsTheDrawnRateWhileTheScaleMoves) {
    using Standing = DiskHeroPresentation::Standing;
    // Each direction holds a fraction, an optional peak fraction and a scale. The read rate is the
    // same on both sides: 0.5 of 4,000,000 and 0.25 of 8,000,000 are both 2,000,000.
    const Standing from{{0.5, std::nullopt, 4'000'000}, {0, std::nullopt, 2'000'000}};
    const Standing to{{0.25, 0.5, 8'000'000}, {0, std::nullopt, 2'000'000}};
    // Halfway, the scale is 6,000,000 and the rate is still 2,000,000, so the fraction is one
    // third. Blending the fractions directly would give 0.375 and make a steady rate appear to
    // move.
    const auto half = to.interpolated(from, 0.5);
    EXPECT_DOUBLE_EQ(half.read.scale, 6'000'000);
    EXPECT_DOUBLE_EQ(half.read.fraction, 1.0 / 3);
    EXPECT_DOUBLE_EQ(*half.read.peakFraction * half.read.scale, 4'000'000) << "the peak keeps its absolute level";
    // At the end the result must equal the target exactly, with no rounding left over.
    EXPECT_EQ(to.interpolated(from, 1), to);
    EXPECT_FALSE(from.interpolated(to, 0.5).read.peakFraction) << "towards a target without a peak";
}

TEST(DiskHero, CadenceStartsFromWhatIsOnScreen) {
    using namespace std::chrono;
    using Standing = DiskHeroPresentation::Standing;
    // A fixed time instead of the system clock makes the eased positions below repeatable.
    const auto t0 = system_clock::time_point{} + seconds(50);
    auto cadence = DiskHeroCadence::startingAt(t0);
    const Standing a{{0.2, std::nullopt, 2'000'000}, {0, std::nullopt, 2'000'000}};
    const Standing b{{0.6, std::nullopt, 2'000'000}, {0, std::nullopt, 2'000'000}};
    // Nothing was on screen before the first landing, so the given standing becomes the starting
    // point itself.
    cadence.land(true, a, t0);
    EXPECT_EQ(cadence.landing.previousStanding, a);
    cadence.land(true, b, t0 + milliseconds(400));
    // The movement from 0.2 to 0.6 has run for 0.4 seconds when the next landing comes. The new
    // start is the eased position at that moment, so the drawing does not jump to either end. The
    // two factors of 0.4 differ: one is the distance, the other the time.
    EXPECT_NEAR(cadence.landing.previousStanding->read.fraction, 0.2 + 0.4 * heroEasing(0.4), 1e-12);
    // A landing without animation clears the previous standing, so nothing is left to move from.
    cadence.land(false, a, t0 + seconds(1));
    EXPECT_FALSE(cadence.landing.previousStanding);
}

TEST(DiskHero, SceneGeometry) {
    std::vector<DiskUsageSample> history(3, measured(1'000'000, 1'000'000));
    const auto hero = DiskHeroPresentation::make(DiskUsageState::known(history.back()), history);
    // The seam lies at half the height of 150. The leading edge stays 13 short of the right side,
    // the read base 2.5 above the seam and the write base 15 above the bottom.
    const auto scene = DiskHeroScene::make(hero, {320, 150}, std::nullopt);
    EXPECT_EQ(scene.seamY, 75);
    EXPECT_EQ(scene.leadingEdgeX, 307);
    // Both ribbons are optional, so this must hold before they are dereferenced below.
    ASSERT_TRUE(scene.read && scene.write);
    EXPECT_EQ(scene.read->baseY, 72.5);
    EXPECT_EQ(scene.write->baseY, 135);
    // Heights grow downwards, so the read ribbon extends from its base at 72.5 up to 15.
    EXPECT_DOUBLE_EQ(scene.read->baseY - scene.read->extremeY, 57.5);
    EXPECT_FALSE(
        DiskHeroScene::make(DiskHeroPresentation::make(DiskUsageState::collecting(), {}), {320, 150}, std::nullopt)
            .read)
        << "no measured second, no ribbon";
}

}  // namespace
}  // namespace pelorix

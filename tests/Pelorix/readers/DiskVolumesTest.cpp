/*
 * Covers how raw volume properties become a snapshot with a name, identity, kind and capacity, how
 * names are compared, and how volumes are ordered. The snapshot tests start from properties with
 * just a mount path and set the fields under test, so whatever stays unset exercises a fallback.
 * The sort test fills in snapshots directly, which keeps it independent of those derivations.
 */
#include "Pelorix/readers/DiskVolumes.h"

#include <gtest/gtest.h>

namespace pelorix {
namespace {

constexpr std::uint64_t GB = 1'000'000'000;

DiskVolumeProperties mountedAt(std::string path) {
    DiskVolumeProperties p;
    p.mountPath = std::move(path);
    return p;
}

TEST(DiskVolumeSnapshotTest, NamesFallBackToStartupDiskOrTheLastPathComponent) {
    EXPECT_EQ(makeDiskVolumeSnapshot(mountedAt("/media/Backup")).name, "Backup");
    EXPECT_EQ(makeDiskVolumeSnapshot(mountedAt("/media/Backup/")).name, "Backup");
    EXPECT_EQ(makeDiskVolumeSnapshot(mountedAt("/")).name, "Startup Disk");
    auto named = mountedAt("/");
    named.name = "";
    EXPECT_EQ(makeDiskVolumeSnapshot(named).name, "") << "an empty name still counts as a name";
}

TEST(DiskVolumeSnapshotTest, IdentityIsUUIDAndMountPathOrTheMountPathAlone) {
    auto root = mountedAt("/");
    root.uuid = "1b2c";
    EXPECT_EQ(makeDiskVolumeSnapshot(root).id, "1b2c|/");
    EXPECT_TRUE(makeDiskVolumeSnapshot(root).isStartup);
    EXPECT_EQ(makeDiskVolumeSnapshot(mountedAt("/mnt/data")).id, "/mnt/data");
    EXPECT_FALSE(makeDiskVolumeSnapshot(mountedAt("/mnt/data")).isStartup);
}

TEST(DiskVolumeSnapshotTest, KindFollowsLocalityThenInternality) {
    struct Row {
        std::optional<bool> isLocal, isInternal;
        DiskVolumeKind expected;
    };
    // Locality is decided first: isLocal false gives network even when isInternal is true.
    // Otherwise isInternal picks internal or external, and leaving it unset gives local, whether
    // isLocal is true or unset.
    for (auto row : {Row{false, true, DiskVolumeKind::network}, Row{false, std::nullopt, DiskVolumeKind::network},
                     Row{true, true, DiskVolumeKind::internal}, Row{std::nullopt, false, DiskVolumeKind::external},
                     Row{std::nullopt, std::nullopt, DiskVolumeKind::local}, Row{true, std::nullopt, DiskVolumeKind::local}}) {
        auto p = mountedAt("/mnt/x");
        p.isLocal = row.isLocal;
        p.isInternal = row.isInternal;
        EXPECT_EQ(makeDiskVolumeSnapshot(p).kind, row.expected);
    }
}

TEST(DiskVolumeSnapshotTest, CapacityTakesTheLargerAvailableAndNeedsAllThreeFigures) {
    // The same p is changed step by step, so each expectation depends on the assignments and
    // resets before it. With both available figures set, the larger wins: max(10, 25) = 25 GB.
    auto p = mountedAt("/mnt/x");
    p.totalCapacity = 100 * GB;
    p.usedCapacity = 80 * GB;
    p.availableCapacity = 10 * GB;
    p.importantAvailableCapacity = 25 * GB;
    EXPECT_EQ(makeDiskVolumeSnapshot(p).capacity, (DiskVolumeCapacity{100 * GB, 80 * GB, 25 * GB}));

    p.importantAvailableCapacity.reset();
    EXPECT_EQ(makeDiskVolumeSnapshot(p).capacity->availableBytes, 10 * GB);
    p.availableCapacity.reset();
    p.importantAvailableCapacity = 7 * GB;
    EXPECT_EQ(makeDiskVolumeSnapshot(p).capacity->availableBytes, 7 * GB);

    // Both available figures are now unset, which removes the whole capacity instead of reporting
    // zero bytes. The next step restores one of them but drops the used figure, with the same
    // outcome.
    p.importantAvailableCapacity.reset();
    EXPECT_EQ(makeDiskVolumeSnapshot(p).capacity, std::nullopt);
    p.availableCapacity = 1;
    p.usedCapacity.reset();
    EXPECT_EQ(makeDiskVolumeSnapshot(p).capacity, std::nullopt);
}

TEST(NaturalCompareTest, OrdersNumbersByValueAndIgnoresCase) {
    EXPECT_LT(naturalCompare("Disk 2", "Disk 10"), 0);
    EXPECT_GT(naturalCompare("Disk 10", "Disk 2"), 0);
    EXPECT_EQ(naturalCompare("backup", "BACKUP"), 0);
    // Leading zeros carry no weight, so 007 and 7 are equal.
    EXPECT_EQ(naturalCompare("disk 007", "Disk 7"), 0);
    EXPECT_LT(naturalCompare("alpha", "Beta"), 0);
    EXPECT_LT(naturalCompare("Disk", "Disk 1"), 0);
    EXPECT_LT(naturalCompare("a99999999999999999999999", "a100000000000000000000000"), 0)
        << "digit runs longer than 64 bits still compare by value";
}

TEST(DiskVolumeSortTest, StartupThenKindThenNameThenMountPath) {
    auto volume = [](std::string name, std::string path, DiskVolumeKind kind) {
        DiskVolumeSnapshot v;
        v.name = std::move(name);
        v.mountPath = std::move(path);
        v.kind = kind;
        // Derived from the path, so the volume at / counts as startup whatever its kind.
        v.isStartup = v.mountPath == "/";
        return v;
    };
    // The input is shuffled so that each key has to act. The startup disk comes first although its
    // kind is network, then kinds rank internal, local, external, network. Disk 2 precedes Disk 10
    // by value, and Same and same tie on name, leaving the mount path to put /mnt/a before /mnt/b.
    std::vector<DiskVolumeSnapshot> volumes{
        volume("Share", "/mnt/share", DiskVolumeKind::network),
        volume("Disk 10", "/media/d10", DiskVolumeKind::external),
        volume("Same", "/mnt/b", DiskVolumeKind::local),
        volume("Disk 2", "/media/d2", DiskVolumeKind::external),
        volume("same", "/mnt/a", DiskVolumeKind::local),
        volume("Zeta", "/home", DiskVolumeKind::internal),
        volume("Startup Disk", "/", DiskVolumeKind::network),
    };
    sortDiskVolumes(volumes);
    std::vector<std::string> paths;
    for (const auto& v : volumes) paths.push_back(v.mountPath);
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/home", "/mnt/a", "/mnt/b", "/media/d2", "/media/d10", "/mnt/share"}));
}

}  // namespace
}  // namespace pelorix

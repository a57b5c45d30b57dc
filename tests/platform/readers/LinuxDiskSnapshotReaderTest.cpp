#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/MountinfoParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace pelorix::platform {
namespace {

const std::string fixtures = PELORIX_FIXTURES;

// Answers from a table; paths listed in `blocked` wait until the test releases them.
class FakeSpaceProbe final : public VolumeSpaceProbing {
public:
    std::map<std::string, VolumeSpace> answers;
    std::set<std::string> blocked;
    std::atomic<int> calls{0};

    std::optional<VolumeSpace> space(const std::string& mountPath) override {
        calls += 1;
        if (blocked.count(mountPath)) {
            std::unique_lock guard(lock_);
            released_.wait(guard, [this] { return isReleased_; });
        }
        auto found = answers.find(mountPath);
        if (found == answers.end()) return std::nullopt;
        return found->second;
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            isReleased_ = true;
        }
        released_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable released_;
    bool isReleased_ = false;
};

class FakeIdentityProbe final : public VolumeIdentityProbing {
public:
    std::map<std::uint64_t, VolumeIdentity> byMountID;
    std::vector<MountEntry> retained;
    std::map<std::string, MountEntry> asked;  // by mount point
    VolumeIdentity identify(const MountEntry& mount) override {
        asked[mount.mountPoint] = mount;
        auto found = byMountID.find(mount.mountID);
        return found == byMountID.end() ? VolumeIdentity{} : found->second;
    }
    void retainOnly(const std::vector<MountEntry>& mounts) override { retained = mounts; }
};

struct DiskFixture {
    std::shared_ptr<FakeSpaceProbe> space = std::make_shared<FakeSpaceProbe>();
    std::shared_ptr<FakeIdentityProbe> identity = std::make_shared<FakeIdentityProbe>();

    std::map<std::string, DeviceNumber> sourceDevices;

    LinuxDiskSnapshotReader reader(const std::string& proc, const std::string& sys,
                                   std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        LinuxDiskSnapshotReader::Options options;
        options.sourceDevice = [devices = sourceDevices](const std::string& source) -> std::optional<DeviceNumber> {
            auto found = devices.find(source);
            if (found == devices.end()) return std::nullopt;
            return found->second;
        };
        options.procRoot = fixtures + "/proc/" + proc;
        options.sysRoot = fixtures + "/sys/" + sys;
        options.networkShareWait = wait;
        options.space = space;
        options.identity = identity;
        return LinuxDiskSnapshotReader(options);
    }
};

std::vector<std::string> mountPaths(const std::vector<DiskVolumeSnapshot>& volumes) {
    std::vector<std::string> paths;
    for (const auto& volume : volumes) paths.push_back(volume.mountPath);
    return paths;
}

TEST(MountinfoParserTest, DecodesEscapesAndSkipsMalformedLines) {
    auto mounts = parseMountinfo(
        "35 22 8:1 / /media/user/USB\\040STICK rw shared:60 - vfat /dev/sda1 rw\n"
        "garbage\n"
        "36 22 x:1 / /mnt rw - ext4 /dev/sdb1 rw\n"
        "37 22 0:60 / /mnt/nas rw - nfs4 nas.local:/export rw");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0], (MountEntry{35, 8, 1, "/", "/media/user/USB STICK", "vfat", "/dev/sda1", ""}));
    EXPECT_EQ(mounts[1].fileSystemType, "nfs4");
}

TEST(MountinfoParserTest, KeepsOnlyWhatAUserCallsAVolume) {
    auto file = readKernelFile(fixtures + "/proc/synthetic-laptop/self/mountinfo");
    std::vector<std::string> kept;
    for (const auto& mount : visibleVolumeMounts(parseMountinfo(file.text))) kept.push_back(mount.mountPoint);
    // Left out: /proc, /sys, /dev, /boot, /tmp, the snap image, docker's overlay, the bind
    // mount of a folder of "/", the gvfs mount under /run, a second mount of the USB stick
    // (itself then covered by a tmpfs) and a mount in a hidden folder.
    EXPECT_EQ(kept, (std::vector<std::string>{"/", "/media/user/USB STICK", "/mnt/nas", "/mnt/sshfs", "/home"}));
}

// The default btrfs layout of several distributions: subvolumes "@" at "/" and "@home" at /home
// of one file system, "@log" at /var/log, a subvolume nested in "@home" mounted at its own folder,
// a bind mount of a folder of "@home", a second mount of "@", snapshots in a hidden folder and a
// second btrfs file system mounted whole.
TEST(MountinfoParserTest, ASubvolumeMountedApartIsAVolumeAndABindMountIsNot) {
    auto file = readKernelFile(fixtures + "/proc/synthetic-btrfs-subvolumes/self/mountinfo");
    const auto mounts = parseMountinfo(file.text);
    ASSERT_EQ(mounts.size(), 11u);
    EXPECT_EQ(mounts[0].root, "/@");
    EXPECT_EQ(mounts[0].subvolume, "/@");
    EXPECT_EQ(mounts[7].root, "/@home/user/Projects");
    EXPECT_EQ(mounts[7].subvolume, "/@home") << "a folder of the subvolume, not a subvolume";
    EXPECT_EQ(mounts[3].subvolume, "") << "ext4 has none";

    std::vector<std::string> kept;
    for (const auto& mount : visibleVolumeMounts(mounts)) kept.push_back(mount.mountPoint);
    EXPECT_EQ(kept, (std::vector<std::string>{"/", "/home", "/home/user/vms", "/mnt/backup"}));
}

TEST(LinuxDiskSnapshotReaderTest, SubvolumesOfOneFileSystemGoByTheirMountFolders) {
    DiskFixture fixture;
    fixture.sourceDevices["/dev/nvme0n1p3"] = {259, 3};
    for (const std::uint64_t mountID : {22, 45, 46}) fixture.identity->byMountID[mountID] = {"9f3c-root", "fedora"};
    fixture.identity->byMountID[50] = {"77aa-backup", "backup"};
    auto volumes = fixture.reader("synthetic-btrfs-subvolumes", "synthetic-laptop").readVolumes();
    std::map<std::string, std::pair<std::string, std::string>> nameAndIDByPath;
    for (const auto& volume : volumes) nameAndIDByPath[volume.mountPath] = {volume.name, volume.id};
    EXPECT_EQ(nameAndIDByPath, (std::map<std::string, std::pair<std::string, std::string>>{
                                   {"/", {"Startup Disk", "9f3c-root|/"}},
                                   {"/home", {"home", "9f3c-root|/home"}},
                                   {"/home/user/vms", {"vms", "9f3c-root|/home/user/vms"}},
                                   {"/mnt/backup", {"backup", "77aa-backup|/mnt/backup"}},
                               }));
}

TEST(LinuxDiskSnapshotReaderTest, ReadsVolumesAndDisksOfALaptop) {
    DiskFixture fixture;
    fixture.identity->byMountID[22] = {"1111-root", std::nullopt};
    fixture.identity->byMountID[35] = {"AB12-CD34", "USB STICK"};
    fixture.space->answers["/"] = {100, 40, 55};
    fixture.space->answers["/mnt/nas"] = {1000, 10, 990};
    auto snapshot = fixture.reader("synthetic-laptop", "synthetic-laptop").read();

    ASSERT_EQ(mountPaths(snapshot.volumes),
              (std::vector<std::string>{"/", "/home", "/media/user/USB STICK", "/mnt/nas", "/mnt/sshfs"}));
    const auto& root = snapshot.volumes[0];
    EXPECT_EQ(root, (DiskVolumeSnapshot{"1111-root|/", "Startup Disk", "/", DiskVolumeKind::internal,
                                        DiskVolumeCapacity{100, 55, 40}, true}))
        << "root on device-mapper over an NVMe partition is internal";
    EXPECT_EQ(snapshot.volumes[1].kind, DiskVolumeKind::local) << "no sysfs entry for its device";
    EXPECT_EQ(snapshot.volumes[1].name, "home");
    EXPECT_EQ(snapshot.volumes[2],
              (DiskVolumeSnapshot{"AB12-CD34|/media/user/USB STICK", "USB STICK", "/media/user/USB STICK",
                                  DiskVolumeKind::external, std::nullopt, false}));
    EXPECT_EQ(snapshot.volumes[3].kind, DiskVolumeKind::network);
    EXPECT_EQ(snapshot.volumes[3].id, "/mnt/nas");
    EXPECT_EQ(snapshot.volumes[3].capacity, (DiskVolumeCapacity{1000, 990, 10}));
    EXPECT_EQ(fixture.identity->retained.size(), 5u);

    // Whole physical disks only: the USB disk (8:0) and the NVMe disk (259:0), not dm-0 or loop0.
    EXPECT_EQ(snapshot.devices, (std::vector<DiskDeviceCounters>{{(8ULL << 32) | 0, 64 * 512, 16 * 512},
                                                                 {(259ULL << 32) | 0, 8000 * 512, 16000 * 512}}));
}

TEST(LinuxDiskSnapshotReaderTest, AnUnansweringShareDoesNotHoldUpTheRead) {
    DiskFixture fixture;
    fixture.space->answers["/mnt/nas"] = {1000, 10, 990};
    fixture.space->blocked = {"/mnt/nas"};
    auto reader = fixture.reader("synthetic-laptop", "synthetic-laptop", std::chrono::milliseconds(0));
    auto first = reader.read();
    auto second = reader.read();
    EXPECT_EQ(first.volumes[3].mountPath, "/mnt/nas");
    EXPECT_EQ(first.volumes[3].capacity, std::nullopt);
    EXPECT_EQ(second.volumes[3].capacity, std::nullopt);
    fixture.space->release();
}

TEST(LinuxDiskSnapshotReaderTest, FailedDiskCountersOnlyEmptyTheDeviceList) {
    DiskFixture fixture;
    auto reader = fixture.reader("odd-diskstats-missing-disk", "synthetic-laptop");
    auto snapshot = reader.read();
    EXPECT_EQ(snapshot.volumes.size(), 5u);
    EXPECT_TRUE(snapshot.devices.empty());
    try {
        reader.readDeviceCounters();
        FAIL() << "expected an error";
    } catch (const LinuxDiskSnapshotError& error) {
        EXPECT_EQ(error.kind(), DiskSnapshotErrorKind::malformedPhysicalDriver);
    }
}

TEST(LinuxDiskSnapshotReaderTest, NoMountTableFailsTheRead) {
    DiskFixture fixture;
    try {
        fixture.reader("does-not-exist", "synthetic-laptop").read();
        FAIL() << "expected an error";
    } catch (const LinuxDiskSnapshotError& error) {
        EXPECT_EQ(error.kind(), DiskSnapshotErrorKind::volumeEnumerationFailed);
        EXPECT_EQ(error.code(), ENOENT);
    }
}

// btrfs reports an anonymous device (major 0) for every subvolume; the volume is known by the
// block device it was mounted from, so it keeps its identity and reads as internal.
TEST(LinuxDiskSnapshotReaderTest, AnAnonymousDeviceIsKnownByItsMountSource) {
    DiskFixture fixture;
    fixture.sourceDevices["/dev/nvme0n1p4"] = {259, 2};
    fixture.identity->byMountID[42] = {"5555-home", std::nullopt};
    auto volumes = fixture.reader("synthetic-laptop", "synthetic-laptop").readVolumes();
    ASSERT_EQ(volumes[1].mountPath, "/home");
    EXPECT_EQ(volumes[1].kind, DiskVolumeKind::internal);
    EXPECT_EQ(volumes[1].id, "5555-home|/home");
    EXPECT_EQ(fixture.identity->asked["/home"].major, 259u);
    EXPECT_EQ(fixture.identity->asked["/home"].minor, 2u);
    EXPECT_EQ(fixture.identity->asked["/mnt/nas"].major, 0u) << "network shares are never resolved";

    DiskFixture unresolved;  // a source that is no block device keeps the anonymous device
    EXPECT_EQ(unresolved.reader("synthetic-laptop", "synthetic-laptop").readVolumes()[1].kind, DiskVolumeKind::local);
}

TEST(LinuxDiskSnapshotReaderTest, ThisMachine) {
    DiskFixture fixture;
    fixture.space->answers["/"] = {270553174016, 85498527744, 17246752768};
    auto snapshot = fixture.reader("amd64-8core-vm", "amd64-8core-vm").read();
    ASSERT_EQ(mountPaths(snapshot.volumes), (std::vector<std::string>{"/"}));
    EXPECT_EQ(snapshot.volumes[0].kind, DiskVolumeKind::internal);
    ASSERT_EQ(snapshot.devices.size(), 1u) << "vda only: loop and zram devices are virtual";
    EXPECT_EQ(snapshot.devices[0].id, 254ULL << 32);
    EXPECT_GT(snapshot.devices[0].readBytes, 0u);
}

TEST(BoundedVolumeSpaceProbeTest, AsksAStuckPathOnlyOnceUntilItAnswers) {
    auto inner = std::make_shared<FakeSpaceProbe>();
    inner->answers["/mnt/nas"] = {1, 2, 3};
    inner->blocked = {"/mnt/nas"};
    BoundedVolumeSpaceProbe impatient(inner, std::chrono::milliseconds(0));
    EXPECT_EQ(impatient.space("/mnt/nas"), std::nullopt);
    EXPECT_TRUE(impatient.isPending("/mnt/nas"));
    EXPECT_EQ(impatient.space("/mnt/nas"), std::nullopt);

    inner->release();
    while (impatient.isPending("/mnt/nas")) std::this_thread::yield();
    EXPECT_EQ(inner->calls, 1) << "no second thread while the first was stuck";
    BoundedVolumeSpaceProbe patient(inner, std::chrono::hours(1));
    EXPECT_EQ(patient.space("/mnt/nas"), (VolumeSpace{1, 2, 3}));
}

}  // namespace
}  // namespace pelorix::platform

#include "platform/readers/LinuxDiskSnapshotReader.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <mutex>
#include <utility>

#include "platform/readers/BlockDevices.h"
#include "platform/readers/KeptKernelFile.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

namespace {

// FUSE file systems answer from a user process that can hang as well as a server can.
bool mayHang(const MountEntry& mount) {
    return isNetworkFileSystem(mount.fileSystemType) || mount.fileSystemType.compare(0, 5, "fuse.") == 0;
}

// The block device node a mount source names, looked up under devRoot; never a path that could
// leave it.
std::optional<DeviceNumber> blockDeviceNode(const std::string& devRoot, const std::string& source) {
    constexpr std::string_view prefix = "/dev/";
    if (source.compare(0, prefix.size(), prefix) != 0 || source.find("/../") != std::string::npos ||
        source.find("/./") != std::string::npos || source.ends_with("/..")) {
        return std::nullopt;
    }
    struct stat info {};
    const std::string node = devRoot + "/" + source.substr(prefix.size());
    if (::stat(node.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
    return DeviceNumber{::major(info.st_rdev), ::minor(info.st_rdev)};
}

}  // namespace

struct LinuxDiskSnapshotReader::KeptState {
    KeptState(const std::string& procRoot, const Clock& clock)
        : mountinfo(procRoot + "/self/mountinfo"), diskstats(procRoot + "/diskstats"), disksRecheck(clock) {}

    KeptKernelFile mountinfo;
    KeptKernelFile diskstats;
    std::mutex lock;  // guards everything below
    std::optional<std::vector<KeptVolume>> volumes;  // sorted as shown
    TopologyRecheck disksRecheck;
    std::vector<DeviceNumber> diskstatsDevices;  // as last seen, to notice a hot-plug
    std::optional<std::vector<DeviceNumber>> disks;
};

LinuxDiskSnapshotReader::LinuxDiskSnapshotReader() : LinuxDiskSnapshotReader(Options{}) {}

LinuxDiskSnapshotReader::~LinuxDiskSnapshotReader() = default;
LinuxDiskSnapshotReader::LinuxDiskSnapshotReader(LinuxDiskSnapshotReader&&) noexcept = default;

LinuxDiskSnapshotReader::LinuxDiskSnapshotReader(Options options, const Clock& clock)
    : options_(std::move(options)), kept_(std::make_unique<KeptState>(options_.procRoot, clock)) {
    if (!options_.space) options_.space = std::make_shared<StatvfsVolumeSpaceProbe>();
    if (!options_.identity) options_.identity = std::make_shared<LinuxVolumeIdentityProbe>(options_.devRoot);
    if (!options_.sourceDevice) {
        options_.sourceDevice = [devRoot = options_.devRoot](const std::string& source) {
            return blockDeviceNode(devRoot, source);
        };
    }
    networkSpace_ = std::make_shared<BoundedVolumeSpaceProbe>(options_.space, options_.networkShareWait);
}

DiskSnapshot LinuxDiskSnapshotReader::read() const {
    DiskSnapshot snapshot;
    snapshot.volumes = readVolumes();
    try {
        snapshot.devices = readDeviceCounters();
    } catch (const LinuxDiskSnapshotError&) {
        snapshot.devices.clear();  // counters are optional; the volumes still stand
    }
    return snapshot;
}

std::vector<DiskVolumeSnapshot> LinuxDiskSnapshotReader::readVolumes() const {
    std::unique_lock guard(kept_->lock);
    if (!kept_->volumes || kept_->mountinfo.mayHaveChanged()) {
        auto file = kept_->mountinfo.read();
        if (file.error != 0) {
            kept_->volumes.reset();
            throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::volumeEnumerationFailed, file.error);
        }
        kept_->volumes = classifiedVolumes(file.text);
    }
    const auto volumes = *kept_->volumes;
    guard.unlock();  // a slow share must not hold up another caller's mount table

    std::vector<DiskVolumeSnapshot> snapshots;
    snapshots.reserve(volumes.size());
    for (const auto& volume : volumes) snapshots.push_back(makeDiskVolumeSnapshot(withSpace(volume)));
    return snapshots;
}

// Everything about the mounted volumes but their space, in the order they are shown (which
// does not depend on the space).
std::vector<LinuxDiskSnapshotReader::KeptVolume> LinuxDiskSnapshotReader::classifiedVolumes(
    const std::string& mountinfo) const {
    auto mounts = visibleVolumeMounts(parseMountinfo(mountinfo));
    for (auto& mount : mounts) mount = withBackingDevice(mount);

    std::vector<KeptVolume> volumes;
    volumes.reserve(mounts.size());
    for (const auto& mount : mounts) volumes.push_back({propertiesOf(mount), mayHang(mount)});
    options_.identity->retainOnly(mounts);
    std::stable_sort(volumes.begin(), volumes.end(), [](const KeptVolume& a, const KeptVolume& b) {
        return diskVolumeOrderedBefore(makeDiskVolumeSnapshot(a.properties), makeDiskVolumeSnapshot(b.properties));
    });
    return volumes;
}

DiskVolumeProperties LinuxDiskSnapshotReader::withSpace(const KeptVolume& volume) const {
    DiskVolumeProperties properties = volume.properties;
    auto& probe = volume.mayHang ? *networkSpace_ : *options_.space;
    if (auto space = probe.space(properties.mountPath)) {
        properties.totalCapacity = space->totalBytes;
        properties.availableCapacity = space->availableBytes;
        properties.usedCapacity = space->usedBytes;
    }
    return properties;
}

std::vector<DiskDeviceCounters> LinuxDiskSnapshotReader::readDeviceCounters() const {
    auto stats = kept_->diskstats.read();
    if (stats.error != 0) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::systemCall, stats.error);
    std::lock_guard guard(kept_->lock);
    auto listed = diskstatsDevices(stats.text);
    const bool devicesChanged = listed != kept_->diskstatsDevices;
    if (kept_->disksRecheck.isDue(devicesChanged || !kept_->disks)) {
        kept_->diskstatsDevices = std::move(listed);
        kept_->disks.reset();  // a failed listing is tried again on the next read
        kept_->disks = listPhysicalDisks(options_.sysRoot);
    }
    return physicalDiskCounters(*kept_->disks, stats.text);
}

MountEntry LinuxDiskSnapshotReader::withBackingDevice(const MountEntry& mount) const {
    if (mount.major != 0 || mayHang(mount)) return mount;
    auto device = options_.sourceDevice(mount.source);
    if (!device || device->first == 0) return mount;
    MountEntry backed = mount;
    backed.major = device->first;
    backed.minor = device->second;
    return backed;
}

DiskVolumeProperties LinuxDiskSnapshotReader::propertiesOf(const MountEntry& mount) const {
    DiskVolumeProperties properties;
    properties.mountPath = mount.mountPoint;
    const bool network = isNetworkFileSystem(mount.fileSystemType);
    if (!network) {
        auto identity = options_.identity->identify(mount);
        // A mount of a part of its file system (a subvolume) shares the file system's label with
        // every other part mounted apart: it goes by its mount folder instead.
        if (mount.root == "/") properties.name = identity.label;
        properties.uuid = identity.uuid;
        properties.isInternal = isInternalBlockDevice(options_.sysRoot, mount.major, mount.minor);
    }
    properties.isLocal = !network;
    return properties;
}

}  // namespace pelorix::platform

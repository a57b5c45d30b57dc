#include "platform/readers/LinuxDiskSnapshotReader.h"

#include <utility>

#include "platform/readers/BlockDevices.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

// FUSE file systems answer from a user process that can hang as well as a server can.
bool mayHang(const MountEntry& mount) {
    return isNetworkFileSystem(mount.fileSystemType) || mount.fileSystemType.compare(0, 5, "fuse.") == 0;
}

}  // namespace

LinuxDiskSnapshotReader::LinuxDiskSnapshotReader() : LinuxDiskSnapshotReader(Options{}) {}

LinuxDiskSnapshotReader::LinuxDiskSnapshotReader(Options options) : options_(std::move(options)) {
    if (!options_.space) options_.space = std::make_shared<StatvfsVolumeSpaceProbe>();
    if (!options_.identity) options_.identity = std::make_shared<LinuxVolumeIdentityProbe>(options_.devRoot);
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
    auto file = readKernelFile(options_.procRoot + "/self/mountinfo");
    if (file.error != 0) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::volumeEnumerationFailed, file.error);
    const auto mounts = visibleVolumeMounts(parseMountinfo(file.text));

    std::vector<DiskVolumeSnapshot> volumes;
    volumes.reserve(mounts.size());
    for (const auto& mount : mounts) volumes.push_back(makeDiskVolumeSnapshot(propertiesOf(mount)));
    options_.identity->retainOnly(mounts);
    sortDiskVolumes(volumes);
    return volumes;
}

std::vector<DiskDeviceCounters> LinuxDiskSnapshotReader::readDeviceCounters() const {
    return readPhysicalDiskCounters(options_.sysRoot, options_.procRoot);
}

DiskVolumeProperties LinuxDiskSnapshotReader::propertiesOf(const MountEntry& mount) const {
    DiskVolumeProperties properties;
    properties.mountPath = mount.mountPoint;
    const bool network = isNetworkFileSystem(mount.fileSystemType);
    if (!network) {
        auto identity = options_.identity->identify(mount);
        properties.name = identity.label;
        properties.uuid = identity.uuid;
        properties.isInternal = isInternalBlockDevice(options_.sysRoot, mount.major, mount.minor);
    }
    properties.isLocal = !network;
    auto& probe = mayHang(mount) ? *networkSpace_ : *options_.space;
    if (auto space = probe.space(mount.mountPoint)) {
        properties.totalCapacity = space->totalBytes;
        properties.availableCapacity = space->availableBytes;
        properties.usedCapacity = space->usedBytes;
    }
    return properties;
}

}  // namespace pelorix::platform

#include "platform/readers/LinuxDiskSnapshotReader.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <utility>

#include "platform/readers/BlockDevices.h"
#include "platform/readers/KernelFiles.h"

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

LinuxDiskSnapshotReader::LinuxDiskSnapshotReader() : LinuxDiskSnapshotReader(Options{}) {}

LinuxDiskSnapshotReader::LinuxDiskSnapshotReader(Options options) : options_(std::move(options)) {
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
    auto file = readKernelFile(options_.procRoot + "/self/mountinfo");
    if (file.error != 0) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::volumeEnumerationFailed, file.error);
    auto mounts = visibleVolumeMounts(parseMountinfo(file.text));
    for (auto& mount : mounts) mount = withBackingDevice(mount);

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

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/readers/DiskSnapshot.h"
#include "Pelorix/readers/DiskVolumes.h"
#include "platform/Clock.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/VolumeProbes.h"

namespace pelorix::platform {

// Mounted volumes from /proc/self/mountinfo with statvfs figures, and the byte counters of
// the physical disks from /proc/diskstats. A failed volume list fails the read; failed disk
// counters only leave the device list empty. Network shares are asked on a side thread with
// a bounded wait, so an unreachable server never stalls a read.
//
// What changes only with mounts and hardware is kept between reads: the volumes with their
// names, UUIDs and kinds until the mount table signals a change (POLLPRI on the kept
// mountinfo descriptor; a mount table outside /proc is read every time), and the list of
// physical disks until /proc/diskstats lists other devices, or at the latest 30 seconds.
// Each read asks only the volumes' space and the disk counters, through kept descriptors.
class LinuxDiskSnapshotReader final : public DiskSnapshotReading {
public:
    struct Options {
        std::string procRoot = "/proc";
        std::string sysRoot = "/sys";
        std::string devRoot = "/dev";
        std::chrono::milliseconds networkShareWait{250};
        // Defaults: statvfs, and libblkid or udev's links.
        std::shared_ptr<VolumeSpaceProbing> space;
        std::shared_ptr<VolumeIdentityProbing> identity;
        // The device number of a mount source under /dev (a path the kernel wrote); default: the
        // block device node of that name under devRoot, none for anything else.
        std::function<std::optional<DeviceNumber>(const std::string& source)> sourceDevice;
    };

    LinuxDiskSnapshotReader();
    explicit LinuxDiskSnapshotReader(Options options, const Clock& clock = SystemClock::shared());
    ~LinuxDiskSnapshotReader() override;
    LinuxDiskSnapshotReader(LinuxDiskSnapshotReader&&) noexcept;

    DiskSnapshot read() const override;

    // Sorted as the volume list is shown. Throws volumeEnumerationFailed with errno when the
    // mount table cannot be read.
    std::vector<DiskVolumeSnapshot> readVolumes() const;
    std::vector<DiskDeviceCounters> readDeviceCounters() const;

private:
    struct KeptState;
    struct KeptVolume {
        DiskVolumeProperties properties;  // without the space figures
        bool mayHang = false;
    };
    std::vector<KeptVolume> classifiedVolumes(const std::string& mountinfo) const;
    DiskVolumeProperties withSpace(const KeptVolume& volume) const;
    DiskVolumeProperties propertiesOf(const MountEntry& mount) const;
    // A file system that reports an anonymous device (major 0, as btrfs subvolumes do) is known
    // by the block device it was mounted from, so it keeps its UUID and counts as internal or
    // external like any other; other mounts are returned as they are.
    MountEntry withBackingDevice(const MountEntry& mount) const;

    Options options_;
    std::shared_ptr<VolumeSpaceProbing> networkSpace_;
    std::unique_ptr<KeptState> kept_;
};

}  // namespace pelorix::platform

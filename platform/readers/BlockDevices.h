#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/DiskSnapshot.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

// Whether the disk behind a block device number is built in: false for removable media and
// anything on USB, true otherwise; none when sysfs does not lead to a physical disk (loop,
// zram, network or unknown devices). Partitions count as their disk, and device-mapper or
// RAID devices as the first disk below them.
std::optional<bool> isInternalBlockDevice(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor);

// The whole physical disks of /sys/block (see below), by device number, in no particular order.
// Throws LinuxDiskSnapshotError: systemCall when /sys/block cannot be listed,
// malformedPhysicalDriver when a kept disk's device number cannot be read.
std::vector<DeviceNumber> listPhysicalDisks(const std::string& sysRoot);

// The device numbers /proc/diskstats lists, in its order: a change in them means a block
// device came or went.
std::vector<DeviceNumber> diskstatsDevices(std::string_view diskstats);

// The counters of `disks` from the text of /proc/diskstats, ascending by id; throws
// malformedPhysicalDriver when a disk has no valid line.
std::vector<DiskDeviceCounters> physicalDiskCounters(const std::vector<DeviceNumber>& disks, std::string_view diskstats);

// The cumulative byte counters of every whole physical disk in /sys/block (one with a device
// behind it: loop, ram, zram, device-mapper and RAID devices have none and are left out, as
// are hidden multipath paths), from /proc/diskstats, ascending by id = major << 32 | minor.
// Throws LinuxDiskSnapshotError: systemCall when /sys/block or /proc/diskstats cannot be
// read, malformedPhysicalDriver when a kept disk has no valid diskstats line.
std::vector<DiskDeviceCounters> readPhysicalDiskCounters(const std::string& sysRoot, const std::string& procRoot);

}  // namespace pelorix::platform

/*
 * Finds the physical disks in sysfs and reads their transfer totals from diskstats.
 * readPhysicalDiskCounters lists the disks, then reads the statistics and joins the two by device
 * number; a disk without a usable line fails the whole snapshot instead of giving partial totals.
 * isInternalBlockDevice is a separate query that follows one device down to its disk and answers
 * nullopt when it cannot tell. No state is kept between calls.
 */
#include "platform/readers/BlockDevices.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t bytesPerSector = 512;  // diskstats counts 512-byte sectors on every device
// Bounds the walk down a stack, so that one still unresolved after eight steps ends in nullopt.
constexpr int stackedDeviceDepthLimit = 8;

// Entries in sysfs are often symbolic links. Once resolved, a partition's parent folder is its
// disk and the path shows the bus the disk hangs on. The error_code overload makes a missing
// device nullopt instead of an exception.
std::optional<fs::path> canonicalPath(const fs::path& path) {
    std::error_code error;
    auto resolved = fs::canonical(path, error);
    if (error) return std::nullopt;
    return resolved;
}

// From a block device folder to the whole disk at the bottom of any device-mapper or RAID stack.
std::optional<fs::path> physicalDiskFolder(fs::path folder) {
    for (int depth = 0; depth < stackedDeviceDepthLimit; ++depth) {
        // A partition's folder lies inside its disk's folder, so sda1 becomes sda before the
        // slaves are looked up.
        if (pathExists((folder / "partition").string())) folder = folder.parent_path();
        auto slaves = listDirectory((folder / "slaves").string()).names;
        if (slaves.empty()) return folder;
        // Sorting makes the choice independent of the listing order: with sdb and sda below, sda
        // is followed and stands for the whole array.
        std::sort(slaves.begin(), slaves.end());
        auto below = canonicalPath(folder / "slaves" / slaves.front());
        if (!below) return std::nullopt;
        folder = *below;
    }
    return std::nullopt;
}

struct SectorCounts {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

// major minor name reads merged sectors_read ms writes merged sectors_written ...: `visit` gets
// the device and its sectors of each well-formed line. Read every second, so the lines are
// walked in place.
template <typename Visit>
void forEachDiskstatsLine(std::string_view text, Visit&& visit) {
    while (auto line = takeLine(text)) {
        std::string_view fields[10];
        std::size_t count = 0;
        for (; count < std::size(fields); ++count) {
            const auto field = takeField(*line);
            if (!field) break;
            fields[count] = *field;
        }
        // Sectors written is the tenth field, so a shorter line is skipped; later fields are not
        // looked at.
        if (count < std::size(fields)) continue;
        auto major = parseUnsigned(fields[0]);
        auto minor = parseUnsigned(fields[1]);
        auto read = parseUnsigned(fields[5]);
        auto written = parseUnsigned(fields[9]);
        // The range check must come before the casts, which would cut a larger number down to
        // another device's: 4294967304 would become 8.
        if (!major || !minor || !read || !written || *major > UINT32_MAX || *minor > UINT32_MAX) continue;
        visit(DeviceNumber{static_cast<std::uint32_t>(*major), static_cast<std::uint32_t>(*minor)},
              SectorCounts{*read, *written});
    }
}

std::optional<std::uint64_t> bytesOf(std::uint64_t sectors) {
    std::uint64_t bytes = 0;
    // An overflow gives nullopt instead of a wrapped, much smaller total. In range, 2048 sectors
    // give 1048576 bytes.
    if (__builtin_mul_overflow(sectors, bytesPerSector, &bytes)) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<bool> isInternalBlockDevice(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor) {
    auto folder =
        canonicalPath(fs::path(sysRoot) / "dev/block" / (std::to_string(major) + ":" + std::to_string(minor)));
    if (!folder) return std::nullopt;
    auto disk = physicalDiskFolder(*folder);
    // Without a device entry the bottom of the stack is not backed by hardware, so the answer is
    // unknown, not external.
    if (!disk || !pathExists((*disk / "device").string())) return std::nullopt;
    // Tested before removable, because a USB hard disk can report 0 there and would then pass as
    // internal.
    if (disk->string().find("/usb") != std::string::npos) return false;
    auto removable = readUnsignedFile((*disk / "removable").string());
    if (!removable) return std::nullopt;
    return *removable == 0;
}

std::vector<DeviceNumber> listPhysicalDisks(const std::string& sysRoot) {
    const std::string blockRoot = sysRoot + "/block";
    auto disks = listDirectory(blockRoot);
    if (disks.error != 0) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::systemCall, disks.error);
    std::vector<DeviceNumber> numbers;
    for (const auto& name : disks.names) {
        const std::string folder = blockRoot + "/" + name;
        // Loop and device-mapper devices have no device entry. Leaving them out keeps a transfer
        // from counting both there and on the disk beneath. A disk without a hidden file is kept,
        // since a missing value does not equal 1.
        if (!pathExists(folder + "/device") || readUnsignedFile(folder + "/hidden") == 1u) continue;
        auto number = readTrimmedFile(folder + "/dev");
        auto device = number ? parseDeviceNumber(*number) : std::nullopt;
        // Skipping a disk with an unreadable number would make the totals too low without notice.
        if (!device) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::malformedPhysicalDriver);
        numbers.push_back(*device);
    }
    return numbers;
}

// Keeps the order of the text and any duplicates.
std::vector<DeviceNumber> diskstatsDevices(std::string_view diskstats) {
    std::vector<DeviceNumber> devices;
    forEachDiskstatsLine(diskstats, [&](DeviceNumber device, SectorCounts) { devices.push_back(device); });
    return devices;
}

// The disk list decides the result: partitions and other devices in the text are ignored, and each
// element of disks gets one entry, sorted by id.
std::vector<DiskDeviceCounters> physicalDiskCounters(const std::vector<DeviceNumber>& disks,
                                                     std::string_view diskstats) {
    // A device listed twice counts as its last line says.
    std::vector<std::optional<SectorCounts>> sectors(disks.size());
    forEachDiskstatsLine(diskstats, [&](DeviceNumber device, SectorCounts counts) {
        for (std::size_t i = 0; i < disks.size(); ++i) {
            if (disks[i] == device) sectors[i] = counts;
        }
    });
    std::vector<DiskDeviceCounters> devices;
    devices.reserve(disks.size());
    for (std::size_t i = 0; i < disks.size(); ++i) {
        if (!sectors[i]) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::malformedPhysicalDriver);
        auto read = bytesOf(sectors[i]->read);
        auto written = bytesOf(sectors[i]->written);
        if (!read || !written) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::malformedPhysicalDriver);
        // The major number fills the upper 32 bits and the minor the lower: 8:16 becomes
        // 34359738384. It is widened first because a 32-bit value cannot be shifted by 32.
        devices.push_back({(std::uint64_t{disks[i].first} << 32) | disks[i].second, *read, *written});
    }
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return devices;
}

std::vector<DiskDeviceCounters> readPhysicalDiskCounters(const std::string& sysRoot, const std::string& procRoot) {
    auto disks = listPhysicalDisks(sysRoot);
    auto stats = readKernelFile(procRoot + "/diskstats");
    if (stats.error != 0) throw LinuxDiskSnapshotError(DiskSnapshotErrorKind::systemCall, stats.error);
    return physicalDiskCounters(disks, stats.text);
}

}  // namespace pelorix::platform

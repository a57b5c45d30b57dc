#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/ReaderError.h"

namespace pelorix {

// The order of the cases is also the order volumes are listed in.
enum class DiskVolumeKind { internal, local, external, network };

struct DiskVolumeCapacity {
    std::uint64_t totalBytes = 0;
    std::uint64_t reportedUsedBytes = 0;
    std::uint64_t availableBytes = 0;

    friend bool operator==(const DiskVolumeCapacity&, const DiskVolumeCapacity&) = default;
};

struct DiskVolumeSnapshot {
    std::string id;  // stable per volume and mount point
    std::string name;
    std::string mountPath;
    DiskVolumeKind kind = DiskVolumeKind::local;
    std::optional<DiskVolumeCapacity> capacity;
    bool isStartup = false;  // mounted at "/"

    friend bool operator==(const DiskVolumeSnapshot&, const DiskVolumeSnapshot&) = default;
};

// Cumulative byte counters of one physical disk.
struct DiskDeviceCounters {
    std::uint64_t id = 0;
    std::uint64_t readBytes = 0;
    std::uint64_t writtenBytes = 0;

    friend bool operator==(const DiskDeviceCounters&, const DiskDeviceCounters&) = default;
};

struct DiskSnapshot {
    std::vector<DiskVolumeSnapshot> volumes;  // in volume order (see sortDiskVolumes)
    std::vector<DiskDeviceCounters> devices;  // ascending by id

    friend bool operator==(const DiskSnapshot&, const DiskSnapshot&) = default;
};

enum class DiskSnapshotErrorKind { systemCall, volumeEnumerationFailed, blockDriverMatchingFailed, malformedPhysicalDriver };

std::string_view describe(DiskSnapshotErrorKind kind);

using LinuxDiskSnapshotError = ReaderError<DiskSnapshotErrorKind>;

// One reading of the mounted volumes and disk counters per call. A failed volume read
// throws LinuxDiskSnapshotError; failed device counters only leave the device list empty.
class DiskSnapshotReading {
public:
    virtual ~DiskSnapshotReading() = default;
    virtual DiskSnapshot read() const = 0;
};

}  // namespace pelorix

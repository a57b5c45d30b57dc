#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/DiskSnapshot.h"

namespace pelorix {

// What is read about one mounted volume; any value may be missing.
struct DiskVolumeProperties {
    std::optional<std::string> name;
    std::string mountPath;
    std::optional<std::string> uuid;
    std::optional<std::uint64_t> totalCapacity;
    std::optional<std::uint64_t> usedCapacity;
    std::optional<std::uint64_t> availableCapacity;
    std::optional<std::uint64_t> importantAvailableCapacity;
    std::optional<bool> isInternal;
    std::optional<bool> isLocal;
};

DiskVolumeSnapshot makeDiskVolumeSnapshot(const DiskVolumeProperties& properties);

// Case-insensitive comparison that orders runs of digits by their value ("Disk 2" before
// "Disk 10"). Negative, zero or positive like strcmp.
int naturalCompare(std::string_view a, std::string_view b);

// Startup volume first, then by kind, then by name (natural order), then by mount path.
bool diskVolumeOrderedBefore(const DiskVolumeSnapshot& a, const DiskVolumeSnapshot& b);
void sortDiskVolumes(std::vector<DiskVolumeSnapshot>& volumes);

}  // namespace pelorix

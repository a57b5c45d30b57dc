#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/memory-disk-battery/DiskUsage.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "platform/Geometry.h"

namespace pelorix {

// The disk's texts: the status item's two presentations, the activity texts of the hero stage,
// the Volumes rows and the popover's size. Byte counts in decimal units, rates with the
// framework's byte-rate texts.

struct DiskSpaceTexts {
    std::string tooltip;
    std::string accessibilityLabel;
    friend bool operator==(const DiskSpaceTexts&, const DiskSpaceTexts&) = default;
};

// A capacity is usable when present, not empty and neither used nor available above the total.
bool isUsableCapacity(const std::optional<DiskVolumeCapacity>& capacity);

ModuleIndicatorPresentation diskSpacePresentation(const DiskUsageState& state);
DiskSpaceTexts diskSpaceTexts(const DiskUsageState& state);
ModuleIndicatorPresentation diskActivityMenuBarPresentation(const DiskUsageState& state);

// 320 wide; 415 high without a reading, growing by 58 a volume up to 581.
platform::Size diskPopoverContentSize(const DiskUsageState& state);

struct DiskActivityPresentation {
    std::string readText;
    std::string writtenText;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static DiskActivityPresentation make(const DiskUsageState& state);
    friend bool operator==(const DiskActivityPresentation&, const DiskActivityPresentation&) = default;
};

struct DiskVolumeRowPresentation {
    std::string id;
    std::string title;
    std::string kindText;
    std::string usedText;
    std::string availableText;
    std::string totalText;
    std::optional<double> usedFraction;
    std::optional<std::string> guidance;
    // Both carry the mount path, which tells apart volumes of one name (two disks labelled
    // alike) and says where a volume named by its mount folder lies.
    std::string tooltip;
    std::string accessibilityLabel;

    static DiskVolumeRowPresentation make(const DiskVolumeSnapshot& volume);
    friend bool operator==(const DiskVolumeRowPresentation&, const DiskVolumeRowPresentation&) = default;
};

struct DiskVolumeListTexts {
    std::vector<DiskVolumeRowPresentation> rows;
    std::optional<std::string> guidance;
    friend bool operator==(const DiskVolumeListTexts&, const DiskVolumeListTexts&) = default;
};

DiskVolumeListTexts diskVolumeListTexts(const DiskUsageState& state);

// The hero stage's spoken history with its peak rates.
std::string diskActivityHistoryAccessibilityLabel(const std::vector<DiskUsageSample>& history);
// "60 seconds", under the hero stage.
const std::string& diskHistoryWindowText();

// A rate's number and unit joined by one space ("1.23 MB/s").
std::string diskRateText(double bytesPerSecond);

}  // namespace pelorix

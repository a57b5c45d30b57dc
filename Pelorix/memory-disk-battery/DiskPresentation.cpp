/*
 * Turns a DiskUsageState into what the user reads about the disk: the status item's bar or rate
 * rows, the activity texts, the volume rows and the popover's size. Data passes one of two gates
 * before it becomes a number: isUsableCapacity for space, and usableRates, reached through
 * currentRates, for activity. What fails its gate becomes a message or a dash, worded by whether
 * the state is still collecting or has nothing to offer. The functions keep no changing state, so
 * the same input gives the same texts.
 */
#include "Pelorix/memory-disk-battery/DiskPresentation.h"

#include <algorithm>

#include "Pelorix/memory-disk-battery/DiskHero.h"
#include "Pelorix/memory-disk-battery/DiskSpaceValueFormatter.h"
#include "Pelorix/modules/ByteRateTexts.h"

namespace pelorix {

namespace {

constexpr const char* emDash = "\u2014";
constexpr const char* startupSpaceUnavailable = "Startup Volume space unavailable";
constexpr double popoverWidth = 320;
// Popover height apart from the list. The limits below are this plus the list's own limits: 373 +
// 42 = 415 and 373 + 208 = 581, so these numbers must change together.
constexpr double popoverWithoutList = 373;
constexpr double minimumPopoverHeight = 415;
constexpr double maximumPopoverHeight = 581;
constexpr double volumeRowHeight = 58;
constexpr double minimumListHeight = 42;
constexpr double maximumListHeight = 208;

// Being the startup volume wins over the kind, so an internal startup disk reads "Startup Volume".
const char* volumeKindText(const DiskVolumeSnapshot& volume) {
    if (volume.isStartup) return "Startup Volume";
    switch (volume.kind) {
        case DiskVolumeKind::internal: return "Internal Volume";
        case DiskVolumeKind::local: return "Local Volume";
        case DiskVolumeKind::external: return "External Volume";
        case DiskVolumeKind::network: return "Network Volume";
    }
    // Reached only by a value outside the four enumerators. With no default case above, compilers
    // can warn when a new kind is left out.
    return "Local Volume";
}

// The share of the space a user can have that is in use, as df's Use%: used over used plus
// available. Blocks a file system keeps for root (5 % of a default ext4 volume) are neither, so
// a volume on which a user can write nothing more shows full.
double usedShare(const DiskVolumeCapacity& capacity) {
    const auto used = static_cast<double>(capacity.reportedUsedBytes);
    // Added as doubles, so two large byte counts cannot wrap around. With 50 used and 45 available
    // of 100 in total, the share is 50 / 95, about 0.53, not 0.5.
    const double usable = used + static_cast<double>(capacity.availableBytes);
    // Zero used and zero available would divide by zero, so that volume counts as empty.
    return usable > 0 ? used / usable : 0;
}

// The result points into the sample's volume list and must not outlive it. A non-null result also
// promises a capacity that is present, so callers dereference it without another check.
const DiskVolumeSnapshot* usableStartupVolume(const DiskUsageState& state) {
    const auto* sample = state.sample();
    const auto* volume = sample ? sample->startupVolume() : nullptr;
    return volume && isUsableCapacity(volume->capacity) ? volume : nullptr;
}

// True in two cases: no sample has arrived yet, or a sample is there with its volumes while its
// rates still wait for a second counter reading.
bool activityCollecting(const DiskUsageState& state) {
    if (state.kind() == DiskUsageState::Kind::collecting) return true;
    const auto* sample = state.sample();
    return sample && sample->activity.kind == DiskActivityState::Kind::collecting;
}

// Empty both when there is no sample and when usableRates turns the rates down; callers use
// activityCollecting to tell the user which wait or failure it is.
std::optional<DiskActivitySample> currentRates(const DiskUsageState& state) {
    const auto* sample = state.sample();
    return sample ? sample->activity.usableRates() : std::nullopt;
}

}  // namespace

std::string diskRateText(double bytesPerSecond) {
    const auto text = formatByteRate(bytesPerSecond);
    return text.value + " " + text.unit;
}

bool isUsableCapacity(const std::optional<DiskVolumeCapacity>& capacity) {
    // The presence test comes first because the others dereference the capacity. Used plus
    // available is not compared with the total; usedShare divides by that sum, so its result stays
    // within 0 and 1.
    return capacity && capacity->totalBytes != 0 && capacity->totalBytes >= capacity->reportedUsedBytes &&
           capacity->totalBytes >= capacity->availableBytes;
}

DiskSpaceTexts diskSpaceTexts(const DiskUsageState& state) {
    const auto* volume = usableStartupVolume(state);
    if (!volume) return {startupSpaceUnavailable, startupSpaceUnavailable};
    const auto used = volume->capacity->reportedUsedBytes;
    const auto available = volume->capacity->availableBytes;
    return {volume->name + ": " + DiskSpaceValueFormatter::text(used) + " used, " +
                DiskSpaceValueFormatter::text(available) + " available",
            volume->name + ", " + DiskSpaceValueFormatter::spokenText(used) + " used, " +
                DiskSpaceValueFormatter::spokenText(available) + " available"};
}

// A usable startup volume gives the bar. Otherwise the message depends on the state: a known state
// lacking such a volume names the startup volume, while the other two speak of disk space in
// general.
ModuleIndicatorPresentation diskSpacePresentation(const DiskUsageState& state) {
    if (const auto* volume = usableStartupVolume(state)) {
        ModuleIndicatorPresentation presentation;
        presentation.barFraction = usedShare(*volume->capacity);
        const auto texts = diskSpaceTexts(state);
        presentation.tooltip = texts.tooltip;
        presentation.accessibilityLabel = texts.accessibilityLabel;
        return presentation;
    }
    switch (state.kind()) {
        case DiskUsageState::Kind::known: return ModuleIndicatorPresentation::nothingToReport(startupSpaceUnavailable);
        case DiskUsageState::Kind::collecting:
            return ModuleIndicatorPresentation::nothingToReport("Collecting disk space");
        // Leaves the switch for the return below, which also covers any value outside the
        // enumerators.
        case DiskUsageState::Kind::unavailable: break;
    }
    return ModuleIndicatorPresentation::nothingToReport("Disk space unavailable");
}

ModuleIndicatorPresentation diskActivityMenuBarPresentation(const DiskUsageState& state) {
    auto rates = currentRates(state);
    if (!rates) {
        return ModuleIndicatorPresentation::nothingToReport(activityCollecting(state) ? "Collecting disk activity"
                                                                                      : "Disk activity unavailable");
    }
    ModuleIndicatorPresentation presentation;
    // The rows use the whole-rate text, while the tooltip and the spoken label below use
    // diskRateText.
    presentation.textRows = {{"R " + formatWholeByteRate(rates->readBytesPerSecond), std::nullopt},
                             {"W " + formatWholeByteRate(rates->writtenBytesPerSecond), std::nullopt}};
    const std::string read = diskRateText(rates->readBytesPerSecond);
    const std::string written = diskRateText(rates->writtenBytesPerSecond);
    presentation.tooltip = "Disk read: " + read + "\nDisk write: " + written;
    presentation.accessibilityLabel = "Disk read " + read + ", disk write " + written;
    return presentation;
}

platform::Size diskPopoverContentSize(const DiskUsageState& state) {
    const auto* sample = state.sample();
    // Without a sample the list length is unknown, so the popover opens at its smallest height.
    if (!sample) return {popoverWidth, minimumPopoverHeight};
    // No volumes give 415, one gives 58 + 373 = 431 and three give 174 + 373 = 547. Four need 232,
    // more than the list's 208, so the height stops at 581.
    const double list = static_cast<double>(sample->volumes.size()) * volumeRowHeight;
    double height = minimumPopoverHeight;
    if (list > maximumListHeight) {
        height = maximumPopoverHeight;
    } else if (list > minimumListHeight) {
        // Within this branch the sum already lies between 415 and 581; the two clamps hold the
        // limits if one of the constants is changed alone.
        height = std::max(minimumPopoverHeight, list + popoverWithoutList);
    }
    return {popoverWidth, std::min(height, maximumPopoverHeight)};
}

// Guidance is left empty only when rates are present. Otherwise both rates show a dash, and
// collecting is tested before falling back to unavailable.
DiskActivityPresentation DiskActivityPresentation::make(const DiskUsageState& state) {
    if (auto rates = currentRates(state)) {
        const std::string read = diskRateText(rates->readBytesPerSecond);
        const std::string written = diskRateText(rates->writtenBytesPerSecond);
        return {read, written, std::nullopt, "Current disk read: " + read + ", current disk write: " + written};
    }
    if (activityCollecting(state))
        return {emDash, emDash, "Collecting disk activity\u2026", "Collecting disk activity"};
    return {emDash, emDash, "Disk activity is currently unavailable.", "Disk activity unavailable"};
}

DiskVolumeRowPresentation DiskVolumeRowPresentation::make(const DiskVolumeSnapshot& volume) {
    DiskVolumeRowPresentation row;
    row.id = volume.id;
    row.title = volume.name;
    row.kindText = volumeKindText(volume);
    row.tooltip = volume.mountPath;
    const std::string named = row.title + ", " + row.kindText + ", mounted at " + volume.mountPath;
    // Returns before the capacity is dereferenced. usedFraction stays unset here, which keeps an
    // unknown volume distinct from one that is 0 full.
    if (!isUsableCapacity(volume.capacity)) {
        row.usedText = row.availableText = row.totalText = emDash;
        row.guidance = "Space unavailable";
        row.accessibilityLabel = named + ", space unavailable";
        return row;
    }
    const auto& capacity = *volume.capacity;
    row.usedText = DiskSpaceValueFormatter::text(capacity.reportedUsedBytes);
    row.availableText = DiskSpaceValueFormatter::text(capacity.availableBytes) + " available";
    row.totalText = DiskSpaceValueFormatter::text(capacity.totalBytes);
    // A share of used plus available, so it can be higher than the used and total texts of the
    // same row suggest.
    row.usedFraction = usedShare(capacity);
    row.accessibilityLabel = named + ", " + DiskSpaceValueFormatter::spokenText(capacity.reportedUsedBytes) + " used, " +
                             DiskSpaceValueFormatter::spokenText(capacity.availableBytes) + " available, " +
                             DiskSpaceValueFormatter::spokenText(capacity.totalBytes) + " total";
    return row;
}

DiskVolumeListTexts diskVolumeListTexts(const DiskUsageState& state) {
    switch (state.kind()) {
        case DiskUsageState::Kind::collecting: return {{}, "Collecting mounted Volumes\u2026"};
        case DiskUsageState::Kind::unavailable: return {{}, "Mounted Volumes are currently unavailable."};
        case DiskUsageState::Kind::known: break;
    }
    // Only a known state gets here, so the sample pointer is not tested again.
    const auto& volumes = state.sample()->volumes;
    // An empty list from a known state is a real answer, hence a different message from
    // unavailable.
    if (volumes.empty()) return {{}, "No mounted Volumes are reporting."};
    DiskVolumeListTexts texts;
    for (const auto& volume : volumes) texts.rows.push_back(DiskVolumeRowPresentation::make(volume));
    return texts;
}

// One missing peak makes both read as unavailable, so the label never mixes a number with a gap.
std::string diskActivityHistoryAccessibilityLabel(const std::vector<DiskUsageSample>& history) {
    std::string label = "Recent disk activity history, 60-second window. ";
    const auto read = peakDiskReadRate(history);
    const auto written = peakDiskWriteRate(history);
    if (!read || !written) return label + "Peak read unavailable, peak write unavailable.";
    return label + "Peak read: " + diskRateText(*read) + ", peak write: " + diskRateText(*written) + ".";
}

const std::string& diskHistoryWindowText() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The 60 has to agree with diskHeroSlotCount and with the spoken label above.
    static const std::string text = std::to_string(60) + " seconds";
    return text;
}

}  // namespace pelorix

/*
 * Computes memory figures from the text of kernel memory files. parseMeminfo produces the values
 * that memoryBreakdown, swapUsage and availableMemoryShare read; parseZramMemoryUsed can supply
 * the zram bytes for the breakdown, and the available share feeds parseMemoryPressure. Missing
 * essential fields make memoryBreakdown throw, while the other calculations fall back to a default
 * or return none. Amounts given in kB are converted to bytes during parsing, so everything after
 * it works in bytes.
 */
#include "platform/readers/ProcMeminfoParser.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

// Kernel counters need not add up exactly, and a plain unsigned difference would wrap to a huge
// number.
std::uint64_t saturatingSubtract(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

std::uint64_t required(const MeminfoValues& values, const char* name) {
    auto found = values.find(name);
    if (found == values.end()) throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::malformedStatistics);
    return found->second;
}

// For fields that not every kernel reports; absence counts as zero bytes.
std::uint64_t optionalValue(const MeminfoValues& values, const char* name) {
    auto found = values.find(name);
    return found == values.end() ? 0 : found->second;
}

// From "some avg10=1.25 avg60=0.40" it returns 1.25.
std::optional<double> averageOfTenSeconds(std::string_view line) {
    while (const auto field = takeField(line)) {
        if (field->substr(0, 6) == "avg10=") return parseDouble(field->substr(6));
    }
    return std::nullopt;
}

// "Name:   value kB" or "Name: value"; none for anything else.
std::optional<MeminfoValues::Field> meminfoField(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view rest = line.substr(colon + 1);
    const auto number = takeField(rest);
    const auto unit = takeField(rest);
    // A third field after the colon makes the line invalid, so unfamiliar formats are dropped
    // instead of half read.
    if (!number || takeField(rest)) return std::nullopt;
    auto value = parseUnsigned(*number);
    if (!value) return std::nullopt;
    if (unit) {
        // The limit is checked before multiplying, so the product cannot overflow: 16384 kB
        // becomes 16777216 bytes.
        if (*unit != "kB" || *value > UINT64_MAX / 1024) return std::nullopt;
        *value *= 1024;
    }
    return MeminfoValues::Field{line.substr(0, colon), *value};
}

}  // namespace

std::uint64_t MeminfoValues::at(std::string_view name) const {
    const auto found = find(name);
    if (found == end()) throw std::out_of_range("no meminfo field " + std::string(name));
    return found->second;
}

MeminfoValues parseMeminfo(std::string_view text) {
    MeminfoValues values;
    values.fields_.reserve(64);  // a kernel lists about sixty
    while (const auto line = takeLine(text)) {
        if (auto field = meminfoField(*line)) values.fields_.push_back(*field);
    }
    return values;
}

MemoryBreakdown memoryBreakdown(const MeminfoValues& values, std::uint64_t zramBytes) {
    const auto total = required(values, "MemTotal");
    const auto free = required(values, "MemFree");
    const auto anon = required(values, "AnonPages");
    const auto shmem = required(values, "Shmem");
    const auto cached = required(values, "Cached");
    const auto buffers = required(values, "Buffers");
    const auto reclaimableSlab = required(values, "SReclaimable");
    const auto unevictable = required(values, "Unevictable");

    // Unevictable pages count as wired. They are therefore taken out of the app share below, so
    // they do not count twice.
    std::uint64_t itemisedKernel = unevictable;
    for (const char* name : {"SUnreclaim", "KernelStack", "PageTables"}) itemisedKernel += required(values, name);
    for (const char* name : {"SecPageTables", "Percpu", "Hugetlb"}) itemisedKernel += optionalValue(values, name);

    MemoryBreakdown breakdown;
    breakdown.appBytes = saturatingSubtract(anon + shmem, unevictable);
    breakdown.compressedBytes = optionalValue(values, "Zswap") + zramBytes;
    // Cached includes shared memory, which is already in the app share, so it is subtracted here.
    breakdown.cachedFilesBytes = saturatingSubtract(cached + buffers + reclaimableSlab, shmem);
    const auto accounted = breakdown.appBytes + breakdown.compressedBytes + breakdown.cachedFilesBytes;
    // Wired is whatever used memory the other shares leave, but never less than the itemised
    // kernel parts. In MB: total 16000, free 4000, app 5400, compressed 0 and cached 4000 leave
    // 12000 - 9400 = 2600; with 900 itemised, wired is 2600. If the shares exceeded used memory,
    // it would be 900.
    breakdown.wiredBytes = std::max(itemisedKernel, saturatingSubtract(saturatingSubtract(total, free), accounted));
    if (breakdown.wiredBytes == 0) throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::malformedStatistics);
    return breakdown;
}

std::optional<MemorySwapUsage> swapUsage(const MeminfoValues& values) {
    auto total = values.find("SwapTotal");
    auto free = values.find("SwapFree");
    // Free above total would wrap in the subtraction. A machine without swap, with both at 0,
    // still gets a result: 0 used of 0.
    if (total == values.end() || free == values.end() || free->second > total->second) return std::nullopt;
    return MemorySwapUsage{total->second - free->second, total->second};
}

std::optional<MemoryPressureLevel> parseMemoryPressure(std::string_view text, double availableShare) {
    std::optional<double> some;
    double full = 0;
    while (const auto line = takeLine(text)) {
        if (line->substr(0, 5) == "some ") {
            some = averageOfTenSeconds(*line);
        } else if (line->substr(0, 5) == "full ") {
            auto value = averageOfTenSeconds(*line);
            // A missing "full" line counts as no full stall, but one that is present and
            // unreadable voids the whole result.
            if (!value) return std::nullopt;
            full = *value;
        }
    }
    if (!some) return std::nullopt;
    // Checked first, so a full stall is critical however much memory is available. A partial stall
    // warns only when memory is also short; otherwise the level stays normal.
    if (full >= memoryPressureStallPercent) return MemoryPressureLevel::critical;
    if (*some >= memoryPressureStallPercent && availableShare < memoryShortAvailableShare) {
        return MemoryPressureLevel::warning;
    }
    return MemoryPressureLevel::normal;
}

double availableMemoryShare(const MeminfoValues& values, const MemoryBreakdown& breakdown) {
    const auto total = values.find("MemTotal");
    // Also keeps the division below from dividing by zero.
    if (total == values.end() || total->second == 0) return 0;
    const auto available = values.find("MemAvailable");
    // Without MemAvailable, free memory plus cached files serves as the estimate. The result is
    // capped at 1; 6 GB of 16 GB gives 0.375.
    const std::uint64_t bytes = available != values.end()
                                    ? available->second
                                    : optionalValue(values, "MemFree") + breakdown.cachedFilesBytes;
    return std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total->second));
}

std::optional<std::uint64_t> parseZramMemoryUsed(std::string_view mmStat) {
    std::optional<std::string_view> field;
    // Takes the third column, so "8192 4096 12288 0" gives 12288; fewer than three columns give
    // none.
    for (int column = 0; column < 3; ++column) {
        field = takeField(mmStat);
        if (!field) return std::nullopt;
    }
    return parseUnsigned(trimmed(*field));
}

}  // namespace pelorix::platform

#include "platform/readers/ProcMeminfoParser.h"

#include <algorithm>
#include <initializer_list>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

std::uint64_t saturatingSubtract(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

std::uint64_t required(const MeminfoValues& values, const char* name) {
    auto found = values.find(name);
    if (found == values.end()) throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::malformedStatistics);
    return found->second;
}

std::uint64_t optionalValue(const MeminfoValues& values, const char* name) {
    auto found = values.find(name);
    return found == values.end() ? 0 : found->second;
}

std::optional<double> averageOfTenSeconds(std::string_view line) {
    for (auto field : splitFields(line)) {
        if (field.substr(0, 6) == "avg10=") return parseDouble(field.substr(6));
    }
    return std::nullopt;
}

}  // namespace

MeminfoValues parseMeminfo(std::string_view text) {
    MeminfoValues values;
    for (auto line : splitLines(text)) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        auto fields = splitFields(line.substr(colon + 1));
        if (fields.empty() || fields.size() > 2) continue;
        auto value = parseUnsigned(fields[0]);
        if (!value) continue;
        if (fields.size() == 2) {
            if (fields[1] != "kB" || *value > UINT64_MAX / 1024) continue;
            *value *= 1024;
        }
        values.emplace(std::string(line.substr(0, colon)), *value);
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

    std::uint64_t itemisedKernel = unevictable;
    for (const char* name : {"SUnreclaim", "KernelStack", "PageTables"}) itemisedKernel += required(values, name);
    for (const char* name : {"SecPageTables", "Percpu", "Hugetlb"}) itemisedKernel += optionalValue(values, name);

    MemoryBreakdown breakdown;
    breakdown.appBytes = saturatingSubtract(anon + shmem, unevictable);
    breakdown.compressedBytes = optionalValue(values, "Zswap") + zramBytes;
    breakdown.cachedFilesBytes = saturatingSubtract(cached + buffers + reclaimableSlab, shmem);
    const auto accounted = breakdown.appBytes + breakdown.compressedBytes + breakdown.cachedFilesBytes;
    breakdown.wiredBytes = std::max(itemisedKernel, saturatingSubtract(saturatingSubtract(total, free), accounted));
    if (breakdown.wiredBytes == 0) throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::malformedStatistics);
    return breakdown;
}

std::optional<MemorySwapUsage> swapUsage(const MeminfoValues& values) {
    auto total = values.find("SwapTotal");
    auto free = values.find("SwapFree");
    if (total == values.end() || free == values.end() || free->second > total->second) return std::nullopt;
    return MemorySwapUsage{total->second - free->second, total->second};
}

std::optional<MemoryPressureLevel> parseMemoryPressure(std::string_view text) {
    std::optional<double> some;
    double full = 0;
    for (auto line : splitLines(text)) {
        if (line.substr(0, 5) == "some ") {
            some = averageOfTenSeconds(line);
        } else if (line.substr(0, 5) == "full ") {
            auto value = averageOfTenSeconds(line);
            if (!value) return std::nullopt;
            full = *value;
        }
    }
    if (!some) return std::nullopt;
    if (full >= memoryPressureStallPercent) return MemoryPressureLevel::critical;
    if (*some >= memoryPressureStallPercent) return MemoryPressureLevel::warning;
    return MemoryPressureLevel::normal;
}

std::optional<std::uint64_t> parseZramMemoryUsed(std::string_view mmStat) {
    auto fields = splitFields(trimmed(mmStat));
    if (fields.size() < 3) return std::nullopt;
    return parseUnsigned(fields[2]);
}

}  // namespace pelorix::platform

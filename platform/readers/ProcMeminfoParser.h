#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Pelorix/readers/MemorySnapshot.h"

namespace pelorix::platform {

// /proc/meminfo as byte counts by field name ("kB" values times 1024; values without a unit,
// such as HugePages_Total, as written). Lines that do not parse are left out; of a name listed
// twice the first counts. The file is read every two seconds, so the fields are kept in one
// block in the file's order, with names that are views into the text parsed: that text must
// outlive the values.
class MeminfoValues {
public:
    using Field = std::pair<std::string_view, std::uint64_t>;
    using const_iterator = std::vector<Field>::const_iterator;

    const_iterator find(std::string_view name) const {
        return std::find_if(fields_.begin(), fields_.end(), [name](const Field& field) { return field.first == name; });
    }
    // Throws std::out_of_range for a name not listed.
    std::uint64_t at(std::string_view name) const;
    const_iterator begin() const { return fields_.begin(); }
    const_iterator end() const { return fields_.end(); }
    std::size_t size() const { return fields_.size(); }

private:
    friend MeminfoValues parseMeminfo(std::string_view text);
    std::vector<Field> fields_;
};
MeminfoValues parseMeminfo(std::string_view text);

// The memory breakdown, from meminfo fields and the memory held by compressed stores (zswap's
// pool is the "Zswap" field; zram devices are added by the caller as `zramBytes`):
//   app        = AnonPages + Shmem - Unevictable: memory of processes that has no file behind it;
//                locked pages are counted once, as wired
//   compressed = Zswap + zramBytes
//   cached     = Buffers + Cached + SReclaimable - Shmem: file contents and the kernel's
//                reclaimable caches (dentries, inodes), which the kernel drops when memory is
//                wanted; `free` counts the same in buff/cache (less shared memory, which is app)
//   wired      = the rest of the memory in use (MemTotal - MemFree): Unevictable, SUnreclaim,
//                KernelStack, PageTables and every kernel allocation meminfo does not itemise
//                (drivers, graphics buffers, swap cache), so that the four parts and MemFree
//                make up MemTotal; never less than the itemised kernel memory (Unevictable +
//                SUnreclaim + KernelStack + PageTables, + SecPageTables, Percpu, Hugetlb when
//                listed), which holds when the figures were not taken at one instant
// Subtractions stop at 0. Throws LinuxMemorySnapshotError(malformedStatistics) when a needed
// field is missing or the wired total is 0 (a running kernel always has kernel stacks).
MemoryBreakdown memoryBreakdown(const MeminfoValues& values, std::uint64_t zramBytes);

// Swap from SwapTotal and SwapFree; none when either is missing or free exceeds total.
std::optional<MemorySwapUsage> swapUsage(const MeminfoValues& values);

// The pressure level from /proc/pressure/memory, by the share of the last ten seconds in which
// tasks stalled waiting for memory, for the machine as a whole: `critical` when every runnable
// task stalled at least 10% of the time ("full"); `warning` when some task did ("some") while
// less than a fifth of memory is available (`availableShare`, MemAvailable of MemTotal, 0 to 1);
// otherwise `normal`. "some" alone is not enough: one memory-limited group thrashing against
// its own limit stalls its tasks while the machine has memory to spare. None when the text does
// not parse.
inline constexpr double memoryPressureStallPercent = 10.0;
inline constexpr double memoryShortAvailableShare = 0.2;
std::optional<MemoryPressureLevel> parseMemoryPressure(std::string_view text, double availableShare);

// MemAvailable of MemTotal, 0 to 1; without MemAvailable (kernels before 3.14), MemFree and the
// cached files of `breakdown` stand for it.
double availableMemoryShare(const MeminfoValues& values, const MemoryBreakdown& breakdown);

// The memory a zram device uses, from its mm_stat (third column, mem_used_total, in bytes).
std::optional<std::uint64_t> parseZramMemoryUsed(std::string_view mmStat);

}  // namespace pelorix::platform

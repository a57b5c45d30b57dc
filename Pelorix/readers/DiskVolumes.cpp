#include "Pelorix/readers/DiskVolumes.h"

#include <algorithm>
#include <cctype>

namespace pelorix {

namespace {

std::string lastPathComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DiskVolumeKind kindOf(const DiskVolumeProperties& p) {
    if (p.isLocal == false) return DiskVolumeKind::network;
    if (!p.isInternal) return DiskVolumeKind::local;
    return *p.isInternal ? DiskVolumeKind::internal : DiskVolumeKind::external;
}

std::optional<std::uint64_t> availableOf(const DiskVolumeProperties& p) {
    if (p.availableCapacity && p.importantAvailableCapacity) {
        return std::max(*p.availableCapacity, *p.importantAvailableCapacity);
    }
    return p.availableCapacity ? p.availableCapacity : p.importantAvailableCapacity;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two runs of digits by value; leading zeros do not count.
int compareNumbers(std::string_view a, std::string_view b) {
    auto stripZeros = [](std::string_view s) {
        auto first = s.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : s.substr(first);
    };
    a = stripZeros(a);
    b = stripZeros(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string_view digitRun(std::string_view s, std::size_t from) {
    std::size_t end = from;
    while (end < s.size() && isDigit(s[end])) ++end;
    return s.substr(from, end - from);
}

}  // namespace

DiskVolumeSnapshot makeDiskVolumeSnapshot(const DiskVolumeProperties& p) {
    DiskVolumeSnapshot volume;
    volume.id = p.uuid ? *p.uuid + "|" + p.mountPath : p.mountPath;
    if (p.name) {
        volume.name = *p.name;
    } else {
        volume.name = p.mountPath == "/" ? "Startup Disk" : lastPathComponent(p.mountPath);
    }
    volume.mountPath = p.mountPath;
    volume.kind = kindOf(p);
    auto available = availableOf(p);
    if (p.totalCapacity && p.usedCapacity && available) {
        volume.capacity = DiskVolumeCapacity{*p.totalCapacity, *p.usedCapacity, *available};
    }
    volume.isStartup = p.mountPath == "/";
    return volume;
}

int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            auto runA = digitRun(a, i);
            auto runB = digitRun(b, j);
            if (int order = compareNumbers(runA, runB); order != 0) return order;
            i += runA.size();
            j += runB.size();
            continue;
        }
        auto ca = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
        auto cb = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[j])));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool diskVolumeOrderedBefore(const DiskVolumeSnapshot& a, const DiskVolumeSnapshot& b) {
    if (a.isStartup != b.isStartup) return a.isStartup;
    if (a.kind != b.kind) return a.kind < b.kind;
    // Names that differ only in case or in leading zeros compare equal here and fall through to
    // the mount path, so the ordering stays a strict weak ordering that std::sort can rely on.
    if (int order = naturalCompare(a.name, b.name); order != 0) return order < 0;
    return a.mountPath < b.mountPath;
}

void sortDiskVolumes(std::vector<DiskVolumeSnapshot>& volumes) {
    std::sort(volumes.begin(), volumes.end(), diskVolumeOrderedBefore);
}

}  // namespace pelorix

#include "platform/readers/LinuxProcessUsageLoader.h"

#include <array>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <utility>

#include "Pelorix/readers/UTF8Text.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

LinuxProcessUsageLoader::LinuxProcessUsageLoader(std::string procRoot, const Clock& clock)
    : LinuxProcessUsageLoader(std::move(procRoot), clock, sysconf(_SC_CLK_TCK), sysconf(_SC_PAGESIZE)) {}

LinuxProcessUsageLoader::LinuxProcessUsageLoader(std::string procRoot, const Clock& clock, long ticksPerSecond,
                                                 long pageSize)
    : procRoot_(std::move(procRoot)), clock_(clock), ticksPerSecond_(ticksPerSecond), pageSize_(pageSize) {}

std::optional<ProcessStatFields> LinuxProcessUsageLoader::parseStat(std::string_view text) {
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so it ends at the last ')'.
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ProcessStatFields fields;
    fields.commBytes = std::string(text.substr(open + 1, close - open - 1));
    fields.name = repairedUTF8(fields.commBytes);

    // Fields after comm, counted from the state (field 3): cminflt 11, cmajflt 13, utime 14,
    // stime 15, cutime 16, cstime 17, starttime 22, rss 24.
    // Walked in place up to the last one needed: every process of every scan passes here.
    std::array<std::string_view, 22> rest{};  // fields 3 to 24
    std::size_t count = 0;
    std::string_view remaining = text.substr(close + 1);
    while (count < rest.size()) {
        const auto next = takeField(remaining);
        if (!next) break;
        rest[count++] = *next;
    }
    constexpr std::size_t first = 3;
    auto field = [&](std::size_t number) -> std::optional<std::uint64_t> {
        if (number - first >= count) return std::nullopt;
        return parseUnsigned(rest[number - first]);
    };
    auto user = field(14);
    auto system = field(15);
    auto start = field(22);
    auto rss = field(24);
    if (!user || !system || !start || !rss) return std::nullopt;
    fields.userTicks = *user;
    fields.systemTicks = *system;
    fields.startTicks = *start;
    fields.residentPages = *rss;
    for (const std::size_t number : {11U, 13U, 16U, 17U}) fields.reapedChildrenMark += field(number).value_or(0);
    return fields;
}

namespace {

std::string_view fileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LinuxProcessUsageLoader::fullName(std::string_view comm, std::string_view cmdline,
                                              const std::optional<std::string>& executable) {
    if (comm.size() != commLength) return std::string(comm);
    auto extends = [comm](std::string_view candidate) {
        return candidate.size() > comm.size() && candidate.starts_with(comm);
    };
    const auto program = fileNameOf(cmdline.substr(0, cmdline.find('\0')));
    if (extends(program)) return std::string(program);
    if (executable) {
        std::string_view target = fileNameOf(*executable);
        // The link of a program replaced since it started ends in " (deleted)".
        if (target.ends_with(" (deleted)")) target.remove_suffix(std::string_view(" (deleted)").size());
        if (extends(target)) return std::string(target);
    }
    return std::string(comm);
}

std::optional<ProcessIOFields> LinuxProcessUsageLoader::parseIO(std::string_view text) {
    std::optional<std::uint64_t> read;
    std::optional<std::uint64_t> written;
    for (auto line : splitLines(text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = line.substr(0, colon);
        if (key == "read_bytes") read = parseUnsigned(trimmed(line.substr(colon + 1)));
        if (key == "write_bytes") written = parseUnsigned(trimmed(line.substr(colon + 1)));
    }
    if (!read || !written) return std::nullopt;
    return ProcessIOFields{*read, *written};
}

namespace {

std::optional<ProcessIOFields> readIO(const std::string& directory) {
    // Refused (EACCES) for other users' processes: no figures, never a reason to leave one out.
    const auto file = readKernelFile(directory + "/io");
    if (file.error != 0) return std::nullopt;
    return LinuxProcessUsageLoader::parseIO(file.text);
}

std::uint64_t grownBy(std::uint64_t now, std::uint64_t before) {
    return now >= before ? now - before : 0;
}

}  // namespace

std::optional<LinuxProcessUsageLoader::ProcessReading> LinuxProcessUsageLoader::readProcess(
    const std::string& directory, std::int32_t pid) const {
    // io before stat: see the class comment.
    const auto io = readIO(directory);
    const auto statFile = readKernelFile(directory + "/stat");
    if (statFile.error != 0) return std::nullopt;
    auto stat = parseStat(statFile.text);
    if (!stat) return std::nullopt;

    const std::uint64_t ticks = stat->userTicks + stat->systemTicks;
    if (ticks < stat->userTicks) return std::nullopt;  // overflow
    const double cpuTime = static_cast<double>(ticks) / static_cast<double>(ticksPerSecond_);
    if (!std::isfinite(cpuTime) || cpuTime < 0) return std::nullopt;

    ProcessReading reading;
    reading.reapedChildrenMark = stat->reapedChildrenMark;
    auto& counters = reading.counters;
    counters.identity = {pid, stat->startTicks};
    if (stat->commBytes.size() == commLength) {
        // Only names the kernel may have cut cost the two extra reads.
        const auto cmdline = readKernelFile(directory + "/cmdline");
        counters.name = repairedUTF8(
            fullName(stat->commBytes, cmdline.error == 0 ? cmdline.text : std::string(), readLink(directory + "/exe")));
    } else {
        counters.name = std::move(stat->name);
    }
    counters.cpuTime = cpuTime;
    counters.residentMemoryBytes = stat->residentPages * static_cast<std::uint64_t>(pageSize_);
    if (io) {
        reading.ioReadable = true;
        counters.diskReadBytes = io->readBytes;
        counters.diskWrittenBytes = io->writtenBytes;
    }
    return reading;
}

void LinuxProcessUsageLoader::countOwnDiskBytes(ProcessReading& reading, const std::string& directory,
                                                std::size_t& cursor, std::vector<DiskBase>& next) {
    auto& counters = reading.counters;
    const ProcessIOFields read{counters.diskReadBytes, counters.diskWrittenBytes};
    while (cursor < diskBases_.size() &&
           diskBases_[cursor].identity.processIdentifier < counters.identity.processIdentifier) {
        ++cursor;
    }
    const DiskBase* before =
        cursor < diskBases_.size() && diskBases_[cursor].identity == counters.identity ? &diskBases_[cursor] : nullptr;

    DiskBase base{counters.identity, reading.reapedChildrenMark, read, read};
    if (before && before->reapedChildrenMark != reading.reapedChildrenMark) {
        // A child was reaped since the last scan: its bytes are in io now or arrive with the
        // reading after stat, which becomes the base. Nothing of this interval is counted.
        if (reading.ioReadable) base.read = readIO(directory).value_or(read);
        base.own = before->own;
    } else if (before) {
        base.own = {before->own.readBytes + grownBy(read.readBytes, before->read.readBytes),
                    before->own.writtenBytes + grownBy(read.writtenBytes, before->read.writtenBytes)};
    }
    counters.diskReadBytes = base.own.readBytes;
    counters.diskWrittenBytes = base.own.writtenBytes;
    next.push_back(base);
}

ProcessUsageLoadResult LinuxProcessUsageLoader::load() {
    using Kind = ProcessUsageReaderError::Kind;
    if (ticksPerSecond_ <= 0 || pageSize_ <= 0) return ProcessUsageReaderError{Kind::timebaseUnavailable, 0};

    const auto listing = listDirectory(procRoot_);
    if (listing.error != 0) return ProcessUsageReaderError{Kind::enumerationUnavailable, listing.error};
    std::set<std::int32_t> pids;
    for (const auto& name : listing.names) {
        if (auto pid = parseProcessID(name)) pids.insert(*pid);
    }

    ProcessUsageSnapshot snapshot;
    snapshot.processes.reserve(pids.size());
    std::vector<DiskBase> nextBases;
    nextBases.reserve(pids.size());
    std::size_t cursor = 0;
    for (auto pid : pids) {
        const std::string directory = procRoot_ + "/" + std::to_string(pid);
        auto reading = readProcess(directory, pid);
        if (!reading) continue;
        countOwnDiskBytes(*reading, directory, cursor, nextBases);
        snapshot.processes.push_back(std::move(reading->counters));
    }
    diskBases_ = std::move(nextBases);
    if (snapshot.processes.empty()) return ProcessUsageReaderError{Kind::noReadableProcesses, 0};
    snapshot.capturedAt = clock_.secondsSinceBoot();
    return snapshot;
}

}  // namespace pelorix::platform

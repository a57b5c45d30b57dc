#include "platform/readers/LinuxProcessUsageLoader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "Pelorix/readers/UTF8Text.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

LinuxProcessUsageLoader::LinuxProcessUsageLoader(std::string procRoot, const Clock& clock)
    : LinuxProcessUsageLoader(std::move(procRoot), clock, sysconf(_SC_CLK_TCK), sysconf(_SC_PAGESIZE)) {}

LinuxProcessUsageLoader::LinuxProcessUsageLoader(std::string procRoot, const Clock& clock, long ticksPerSecond,
                                                 long pageSize)
    : procRoot_(std::move(procRoot)), clock_(clock), ticksPerSecond_(ticksPerSecond), pageSize_(pageSize) {}

namespace {

// Fields of /proc/[pid]/stat after comm, by their number counted from the pid (the state is
// field 3), whose values a scan keeps: cminflt 11, cmajflt 13, utime 14, stime 15, cutime 16,
// cstime 17, starttime 22, rss 24.
constexpr std::size_t firstFieldAfterName = 3;
constexpr std::size_t lastStatField = 24;
constexpr std::uint32_t wantedStatFields =
    1U << 11 | 1U << 13 | 1U << 14 | 1U << 15 | 1U << 16 | 1U << 17 | 1U << 22 | 1U << 24;

std::optional<std::uint64_t> unsignedIn(const char* first, const char* last) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ProcessStatFields> LinuxProcessUsageLoader::parseStat(std::string_view text) {
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so it ends at the last
    // ')'. Every process of every scan passes here: the brackets are found with the C library's
    // searches and the fields walked once, each wanted number read where it lies.
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto* open = static_cast<const char*>(std::memchr(begin, '(', text.size()));
    const auto* close = static_cast<const char*>(::memrchr(begin, ')', text.size()));
    if (!open || !close || close < open) return std::nullopt;
    ProcessStatFields fields;
    fields.commBytes.assign(open + 1, close);
    fields.name = repairedUTF8(fields.commBytes);

    std::array<std::optional<std::uint64_t>, lastStatField + 1> numbers;
    const char* at = close + 1;
    for (std::size_t number = firstFieldAfterName; number <= lastStatField; ++number) {
        while (at < end && isFieldBlank(*at)) ++at;
        if (at == end) break;
        const char* fieldStart = at;
        while (at < end && !isFieldBlank(*at)) ++at;
        if ((wantedStatFields >> number & 1U) != 0) numbers[number] = unsignedIn(fieldStart, at);
    }
    for (const std::size_t number : {14U, 15U, 22U, 24U}) {
        if (!numbers[number]) return std::nullopt;
    }
    fields.userTicks = *numbers[14];
    fields.systemTicks = *numbers[15];
    fields.startTicks = *numbers[22];
    fields.residentPages = *numbers[24];
    for (const std::size_t number : {11U, 13U, 16U, 17U}) fields.reapedChildrenMark += numbers[number].value_or(0);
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
    // A line's key is what comes before its first ':'.
    constexpr std::string_view readKey = "read_bytes:";
    constexpr std::string_view writtenKey = "write_bytes:";
    std::optional<std::uint64_t> read;
    std::optional<std::uint64_t> written;
    while (const auto line = takeLine(text)) {
        if (line->starts_with(readKey)) read = parseUnsigned(trimmed(line->substr(readKey.size())));
        if (line->starts_with(writtenKey)) written = parseUnsigned(trimmed(line->substr(writtenKey.size())));
    }
    if (!read || !written) return std::nullopt;
    return ProcessIOFields{*read, *written};
}

namespace {

std::uint64_t grownBy(std::uint64_t now, std::uint64_t before) {
    return now >= before ? now - before : 0;
}

}  // namespace

namespace {

// The numeric entries of a folder of /proc (processes, or a process's threads), ascending, into
// `ids`; the errno of a failed listing.
int listNumberedEntries(const char* folderPath, std::vector<std::int32_t>& ids) {
    ids.clear();
    DIR* folder = ::opendir(folderPath);
    if (!folder) return errno;
    while (const dirent* entry = ::readdir(folder)) {
        if (auto id = parseProcessID(entry->d_name)) ids.push_back(*id);
    }
    ::closedir(folder);
    std::sort(ids.begin(), ids.end());
    return 0;
}

// How many scans a process that stopped reaping keeps having its threads read, so that its next
// reap finds figures to compare with: a minute at one scan a second.
constexpr std::uint32_t threadWatchScans = 60;

}  // namespace

int LinuxProcessUsageLoader::listProcessIDs() { return listNumberedEntries(procRoot_.c_str(), pids_); }

void LinuxProcessUsageLoader::enterProcessFolder(std::int32_t pid) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), pid).ptr;
    path_.assign(procRoot_);
    path_.push_back('/');
    path_.append(digits.data(), end);
    path_.push_back('/');
    folderLength_ = path_.size();
}

std::optional<std::string_view> LinuxProcessUsageLoader::readProcessFile(std::string_view name) {
    path_.resize(folderLength_);
    path_.append(name);
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Until the kernel reports the end: a short read may be followed by more.
    if (text_.size() < 1024) text_.resize(1024);
    std::size_t length = 0;
    for (;;) {
        if (length == text_.size()) text_.resize(text_.size() * 2);
        const ssize_t count = ::read(fd, text_.data() + length, text_.size() - length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ::close(fd);
            if (count < 0) return std::nullopt;
            return std::string_view(text_.data(), length);
        }
        length += static_cast<std::size_t>(count);
    }
}

std::optional<ProcessIOFields> LinuxProcessUsageLoader::readIO() {
    // Refused (EACCES) for other users' processes: no figures, never a reason to leave one out.
    const auto text = readProcessFile("io");
    if (!text) return std::nullopt;
    return parseIO(*text);
}

std::optional<LinuxProcessUsageLoader::ProcessReading> LinuxProcessUsageLoader::readProcess(std::int32_t pid) {
    enterProcessFolder(pid);
    // io before stat: see the class comment.
    const auto io = readIO();
    const auto statText = readProcessFile("stat");
    if (!statText) return std::nullopt;
    auto stat = parseStat(*statText);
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
        const auto cmdline = readProcessFile("cmdline").value_or(std::string_view());
        path_.resize(folderLength_);
        path_.append("exe");
        counters.name = repairedUTF8(fullName(stat->commBytes, cmdline, readLink(path_)));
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

std::vector<LinuxProcessUsageLoader::ThreadIO> LinuxProcessUsageLoader::readThreadIO() {
    path_.resize(folderLength_);
    path_.append("task");
    std::vector<ThreadIO> threads;
    if (listNumberedEntries(path_.c_str(), threadIDs_) != 0) return threads;
    threads.reserve(threadIDs_.size());
    std::array<char, 32> name{};  // "task/" tid "/io"
    for (const auto threadID : threadIDs_) {
        char* at = std::copy_n("task/", 5, name.data());
        at = std::to_chars(at, name.data() + 24, threadID).ptr;
        at = std::copy_n("/io", 3, at);
        const auto text = readProcessFile(std::string_view(name.data(), static_cast<std::size_t>(at - name.data())));
        // A thread that ended since the listing is passed over; its bytes are in the process's io.
        if (!text) continue;
        if (auto io = parseIO(*text)) threads.push_back({threadID, *io});
    }
    return threads;
}

namespace {

template <typename Thread>
ProcessIOFields threadGrowth(const std::vector<Thread>& before, const std::vector<Thread>& now) {
    ProcessIOFields growth;
    auto earlier = before.begin();
    for (const auto& thread : now) {
        while (earlier != before.end() && earlier->threadID < thread.threadID) ++earlier;
        if (earlier == before.end() || earlier->threadID != thread.threadID) continue;
        growth.readBytes += grownBy(thread.read.readBytes, earlier->read.readBytes);
        growth.writtenBytes += grownBy(thread.read.writtenBytes, earlier->read.writtenBytes);
    }
    return growth;
}

ProcessIOFields sum(ProcessIOFields a, ProcessIOFields b) {
    return {a.readBytes + b.readBytes, a.writtenBytes + b.writtenBytes};
}

}  // namespace

void LinuxProcessUsageLoader::countOwnDiskBytes(ProcessReading& reading, std::size_t& cursor) {
    auto& counters = reading.counters;
    const ProcessIOFields read{counters.diskReadBytes, counters.diskWrittenBytes};
    while (cursor < diskBases_.size() &&
           diskBases_[cursor].identity.processIdentifier < counters.identity.processIdentifier) {
        ++cursor;
    }
    const DiskBase* before =
        cursor < diskBases_.size() && diskBases_[cursor].identity == counters.identity ? &diskBases_[cursor] : nullptr;

    DiskBase base{counters.identity, reading.reapedChildrenMark, read, read, {}, 0};
    if (before && before->reapedChildrenMark != reading.reapedChildrenMark) {
        // A child was reaped since the last scan: its bytes are in io now or arrive with the
        // reading after stat, which becomes the base. Only the threads' own growth counts.
        if (reading.ioReadable) {
            base.read = readIO().value_or(read);
            base.threads = readThreadIO();
        }
        base.own = sum(before->own, threadGrowth(before->threads, base.threads));
    } else if (before) {
        base.own = sum(before->own, {grownBy(read.readBytes, before->read.readBytes),
                                     grownBy(read.writtenBytes, before->read.writtenBytes)});
        if (!before->threads.empty() && before->scansWithoutReap < threadWatchScans) {
            base.threads = readThreadIO();
            base.scansWithoutReap = before->scansWithoutReap + 1;
        }
    }
    counters.diskReadBytes = base.own.readBytes;
    counters.diskWrittenBytes = base.own.writtenBytes;
    nextBases_.push_back(std::move(base));
}

ProcessUsageLoadResult LinuxProcessUsageLoader::load() {
    using Kind = ProcessUsageReaderError::Kind;
    if (ticksPerSecond_ <= 0 || pageSize_ <= 0) return ProcessUsageReaderError{Kind::timebaseUnavailable, 0};

    if (const int error = listProcessIDs(); error != 0) {
        return ProcessUsageReaderError{Kind::enumerationUnavailable, error};
    }

    ProcessUsageSnapshot snapshot;
    snapshot.processes.reserve(pids_.size());
    nextBases_.clear();
    nextBases_.reserve(pids_.size());
    std::size_t cursor = 0;
    for (const auto pid : pids_) {
        auto reading = readProcess(pid);
        if (!reading) continue;
        countOwnDiskBytes(*reading, cursor);
        snapshot.processes.push_back(std::move(reading->counters));
    }
    // The previous scan's bases keep their room for the next one.
    std::swap(diskBases_, nextBases_);
    if (snapshot.processes.empty()) return ProcessUsageReaderError{Kind::noReadableProcesses, 0};
    snapshot.capturedAt = clock_.secondsSinceBoot();
    return snapshot;
}

}  // namespace pelorix::platform

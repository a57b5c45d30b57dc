#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Pelorix/readers/ProcessUsageSnapshot.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// The fields of /proc/[pid]/stat a process scan needs.
struct ProcessStatFields {
    std::string name;  // the kernel's comm, up to 15 bytes, as the process last set it
    std::string commBytes;  // the same, as the kernel gave it (not yet repaired to UTF-8)
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t startTicks = 0;  // clock ticks after boot
    std::uint64_t residentPages = 0;
};

struct ProcessIOFields {
    std::uint64_t readBytes = 0;
    std::uint64_t writtenBytes = 0;
};

// Reads every process once from /proc: processor time, start time, name and resident memory
// from /proc/[pid]/stat, disk bytes from /proc/[pid]/io. The kernel refuses /proc/[pid]/io of
// other users' processes (and of any process in some containers): their disk bytes are 0, so
// they still appear in the processor and memory lists. The name is read afresh at every scan,
// from the same file, so a process that calls exec shows its new name at once.
class LinuxProcessUsageLoader {
public:
    explicit LinuxProcessUsageLoader(std::string procRoot = "/proc", const Clock& clock = SystemClock::shared());
    // Tests give fixed units; the default asks sysconf.
    LinuxProcessUsageLoader(std::string procRoot, const Clock& clock, long ticksPerSecond, long pageSize);

    ProcessUsageLoadResult load() const;
    // One process, or none when it vanished or cannot be read.
    std::optional<ProcessUsageCounters> readProcess(std::int32_t pid) const;

    static std::optional<ProcessStatFields> parseStat(std::string_view text);

    // The kernel keeps 15 bytes of a process's name. A comm of that length may be cut off: when
    // it begins the file name of the program the process started as (argv[0] from cmdline, else
    // the exe link's target), that longer name is the process's name, as system monitors show
    // it. Otherwise, or when neither can be read, the comm as it is.
    static std::string fullName(std::string_view comm, std::string_view cmdline,
                                const std::optional<std::string>& executable);
    static constexpr std::size_t commLength = 15;
    static std::optional<ProcessIOFields> parseIO(std::string_view text);

private:
    std::string procRoot_;
    const Clock& clock_;
    long ticksPerSecond_;
    long pageSize_;
};

}  // namespace pelorix::platform

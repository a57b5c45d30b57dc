#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/readers/ProcessUsageSnapshot.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// The fields of /proc/[pid]/stat a process scan needs.
struct ProcessStatFields {
    std::string name;       // the kernel's comm, up to 15 bytes, as the process last set it
    std::string commBytes;  // the same, as the kernel gave it (not yet repaired to UTF-8)
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t startTicks = 0;  // clock ticks after boot
    std::uint64_t residentPages = 0;
    // cminflt + cmajflt + cutime + cstime: the faults and processor time of the children the
    // process has waited for. Every child that ran took page faults, so this grows whenever the
    // process reaps one.
    std::uint64_t reapedChildrenMark = 0;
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
//
// When a process reaps a child, the kernel adds all the child's disk bytes to the parent's
// /proc/[pid]/io at once: a shell whose child wrote 400 MB would seem to write 400 MB in that
// second. So the disk bytes a scan reports are the process's own. A process that reaped no child
// since the previous scan, told by its reaped-children mark in /proc/[pid]/stat (no extra file
// per process), counts the growth of its io. io is read before stat, so a child reaped between
// the two reads shows in the mark before its bytes reach io; a process whose mark moved has io
// read once more, after stat, and that figure is the next scan's base.
// For a process whose mark moved, the scan also reads the io of each of its threads
// (/proc/[pid]/task/[tid]/io: a thread's own bytes, never a reaped child's), and keeps reading
// them while the process keeps reaping. In an interval with a reap, the process's bytes are the
// growth of the threads present at both ends of it; so a shell or a build tool that reaps every
// second still shows its own writes. The first interval in which a process reaps after a quiet
// spell has no thread figures to compare with and counts nothing, as does the share of a thread
// that ended in that interval.
class LinuxProcessUsageLoader {
public:
    explicit LinuxProcessUsageLoader(std::string procRoot = "/proc", const Clock& clock = SystemClock::shared());
    // Tests give fixed units; the default asks sysconf.
    LinuxProcessUsageLoader(std::string procRoot, const Clock& clock, long ticksPerSecond, long pageSize);

    // Keeps what it saw of each process for the next scan's disk bytes; one scan at a time.
    ProcessUsageLoadResult load();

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
    // One process as its files show it, before its reaped children's bytes are taken out.
    struct ProcessReading {
        ProcessUsageCounters counters;  // disk bytes as /proc/[pid]/io gives them
        std::uint64_t reapedChildrenMark = 0;
        bool ioReadable = false;
    };
    struct ThreadIO {
        std::int32_t threadID = 0;
        ProcessIOFields read;  // /proc/[pid]/task/[tid]/io
    };
    // What the previous scan kept of one process.
    struct DiskBase {
        ProcessIdentity identity;
        std::uint64_t reapedChildrenMark = 0;
        ProcessIOFields read;  // /proc/[pid]/io as last read
        ProcessIOFields own;   // the bytes reported for it
        // Its threads' io, ascending by thread ID, when the process reaped lately; else empty.
        std::vector<ThreadIO> threads;
        std::uint32_t scansWithoutReap = 0;
    };

    // The process IDs named in procRoot_, ascending, into pids_; the errno of a failed listing.
    int listProcessIDs();
    // Points path_ at the folder of `pid`, for the reads of its files that follow.
    void enterProcessFolder(std::int32_t pid);
    // One file of the current process's folder, read to its end into text_: a view of text_,
    // valid until the next read, or none when the file cannot be read.
    std::optional<std::string_view> readProcessFile(std::string_view name);
    std::optional<ProcessIOFields> readIO();
    std::optional<ProcessReading> readProcess(std::int32_t pid);
    // The io of every thread of the current process, ascending by thread ID; empty when the
    // threads cannot be listed or read.
    std::vector<ThreadIO> readThreadIO();
    // Replaces the io figures of `reading` with the process's own bytes and records its base.
    // `cursor` walks the previous scan's bases, which are in the same order as the scan.
    void countOwnDiskBytes(ProcessReading& reading, std::size_t& cursor);

    std::string procRoot_;
    const Clock& clock_;
    long ticksPerSecond_;
    long pageSize_;
    std::vector<DiskBase> diskBases_;  // the previous scan's, ascending by process ID

    // Kept from scan to scan with their room: a scan a second reads two files of every process,
    // and a path, a text and a list node for each cost more than parsing them.
    std::vector<std::int32_t> pids_;
    std::vector<std::int32_t> threadIDs_;
    std::string path_;  // procRoot_ "/" pid "/" and the file's name
    std::size_t folderLength_ = 0;
    std::string text_;
    std::vector<DiskBase> nextBases_;
};

}  // namespace pelorix::platform

#pragma once

#include <mutex>
#include <string>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

// How the kernel hands out a file's text.
enum class KernelFileLayout {
    // Many records, at most about a page a read whatever room is given (the mount table, the
    // disk counters): a short read is not the end, only a read of nothing is.
    records,
    // Made whole for each read: a sysfs attribute, or a /proc file of one record such as
    // /proc/stat or /proc/meminfo. A read that leaves room in the buffer got all of it; asking
    // again at its end would only make the kernel generate the whole text once more to say so.
    whole,
};

// A /proc or /sys file read again and again through one descriptor: each read starts over at
// offset 0 with pread, which makes the kernel generate the text afresh, and goes on at the
// running offset until the end (by its layout), so a tick costs no path lookup, open or close.
// A descriptor that stops working (the file went away with its device) is closed and the file
// opened again on the next read. Reads are serialised.
class KeptKernelFile {
public:
    explicit KeptKernelFile(std::string path, KernelFileLayout layout = KernelFileLayout::records);
    ~KeptKernelFile();
    KeptKernelFile(const KeptKernelFile&) = delete;
    KeptKernelFile& operator=(const KeptKernelFile&) = delete;

    const std::string& path() const { return path_; }
    // The whole text, or the errno of the open or read that failed.
    KernelFileText read();
    // Whether the text may differ from the last read, for /proc files that raise POLLPRI on a
    // change (the mount table, when a mount comes or goes); other /proc files never say so.
    // True before the first read, after a failed one, and always for files outside /proc
    // (a copy on disk cannot tell).
    bool mayHaveChanged();

private:
    int readInto(std::string& text);
    void close();

    std::string path_;
    KernelFileLayout layout_;
    std::mutex lock_;
    int fd_ = -1;
    bool signalsChanges_ = false;  // a /proc file, whose poll reports changes
    // Grows to hold the largest text seen, so a one-record file fills it with one pread.
    static constexpr std::size_t initialBufferSize = 512;
    std::string buffer_;
};

}  // namespace pelorix::platform

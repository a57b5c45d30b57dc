#pragma once

#include <filesystem>
#include <optional>

#include "platform/AtomicFile.h"

namespace pelorix::platform {

// One run of the program per user: the first run holds an exclusive lock on a file beside its
// settings for as long as it lives, and a later run finds it taken and leaves the settings to the
// first one. The kernel drops the lock when the holder ends, however it ends, so a crash never
// leaves a stale lock. The descriptor is closed on exec, so no child process inherits the lock.
class SingleInstanceLock {
public:
    enum class Status {
        held,              // this run is the only one
        heldByAnotherRun,  // another run holds it: this one should end
        unavailable,       // the lock file could not be opened; see error()
    };

    // Tries once, without waiting; creates the folder (0700) and the file (0600) as needed.
    explicit SingleInstanceLock(const std::filesystem::path& file);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Status status() const { return status_; }
    const std::optional<FileError>& error() const { return error_; }

    // The lock of the settings domain under the user's configuration folder.
    static std::filesystem::path defaultFile(const std::filesystem::path& configHome);

private:
    int fd_ = -1;
    Status status_ = Status::unavailable;
    std::optional<FileError> error_;
};

}  // namespace pelorix::platform

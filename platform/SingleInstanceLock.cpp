/*
 * Takes a non-blocking flock() on a file and keeps the descriptor open until destruction, since
 * closing it releases the lock. The constructor settles the status once; failures other than a
 * lock already taken leave it unavailable with an error set.
 */
#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pelorix::platform {

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& file) {
    if (auto error = createDirectories(file.parent_path(), 0700)) {
        error_ = std::move(error);
        return;
    }
    // O_NOFOLLOW makes the open fail if the file itself is a symbolic link.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = FileError{FileError::Operation::open, errno, file};
        return;
    }
    int result;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        status_ = Status::held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        status_ = Status::heldByAnotherRun;
    } else {
        // Reads errno before close(), which may overwrite it.
        error_ = FileError{FileError::Operation::open, errno, file};
    }
    ::close(fd_);
    fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path SingleInstanceLock::defaultFile(const std::filesystem::path& configHome) {
    return configHome / "me.velkarin.Quarvel" / "instance.lock";
}

}  // namespace pelorix::platform

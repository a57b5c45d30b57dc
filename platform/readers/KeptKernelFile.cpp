#include "platform/readers/KeptKernelFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pelorix::platform {

KeptKernelFile::KeptKernelFile(std::string path, KernelFileLayout layout) : path_(std::move(path)), layout_(layout) {}

KeptKernelFile::~KeptKernelFile() {
    close();
}

void KeptKernelFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

KernelFileText KeptKernelFile::read() {
    std::lock_guard guard(lock_);
    KernelFileText file;
    // A kept descriptor can only fail because its file changed under it; one fresh open
    // tells that apart from a file that is really gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fd_ < 0) {
            do {
                fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            } while (fd_ < 0 && errno == EINTR);
            if (fd_ < 0) return {{}, errno};
            struct statfs info {};
            signalsChanges_ = ::fstatfs(fd_, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
            attempt = 1;  // a freshly opened file gets no second chance
        }
        file.error = readInto(file.text);
        if (file.error == 0) return file;
        close();
    }
    file.text.clear();
    return file;
}

bool KeptKernelFile::mayHaveChanged() {
    std::lock_guard guard(lock_);
    if (fd_ < 0 || !signalsChanges_) return true;
    pollfd watch{fd_, POLLPRI, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready < 0 || (watch.revents & (POLLPRI | POLLERR)) != 0;
}

int KeptKernelFile::readInto(std::string& text) {
    // The kernel writes into a buffer kept from read to read, grown to the largest text seen, and
    // the text is copied out at its length: a fresh buffer for every tick, filled with zeros
    // before each read, cost more than the copy.
    if (buffer_.empty()) buffer_.resize(initialBufferSize);
    std::size_t length = 0;
    for (;;) {
        if (length == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        ssize_t count = ::pread(fd_, buffer_.data() + length, buffer_.size() - length, static_cast<off_t>(length));
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A short read is not the end of a file of many records: the mount table and the disk
        // counters come at most about a page a read, whatever room the buffer leaves.
        if (count == 0) break;
        length += static_cast<std::size_t>(count);
        if (layout_ == KernelFileLayout::whole && length < buffer_.size()) break;
    }
    text.assign(buffer_.data(), length);
    return 0;
}

}  // namespace pelorix::platform

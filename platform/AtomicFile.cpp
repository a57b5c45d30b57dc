/*
 * Reads, writes, moves and removes files through POSIX calls, reporting failures as a FileError
 * value with the step, the errno number and the path. An atomic write fills a hidden temporary
 * file beside the target, flushes it, renames it over the target and then flushes the folder, in
 * that order, so a reader or a crash meets either the old content or the new. The cleanup
 * functions recognise what an interrupted write left behind by the same naming pattern. The
 * reading functions tell a missing file from an empty one: no string against an empty string.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace pelorix::platform {

namespace {

std::string_view operationVerb(FileError::Operation operation) {
    switch (operation) {
        case FileError::Operation::createDirectory: return "create the folder";
        case FileError::Operation::open: return "open";
        case FileError::Operation::write: return "write";
        case FileError::Operation::synchronize: return "flush to disk";
        case FileError::Operation::rename: return "rename";
        case FileError::Operation::read: return "read";
        case FileError::Operation::remove: return "remove";
        case FileError::Operation::close: return "close";
        case FileError::Operation::checkType: return "read";
    }
    return "access";
}

// The default argument picks up errno at the point of the call, so a caller that runs anything
// else in between has to save the number first and pass it.
FileError failure(FileError::Operation operation, const std::filesystem::path& path, int errorNumber = errno) {
    return FileError{operation, errorNumber, path};
}

// Closes on every path out; a close failure after a successful fsync loses nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// write may accept fewer bytes than offered, so the accepted part is cut off the front and the
// rest is offered again: of 10 bytes with 4 written, 6 remain. Empty input succeeds without a
// call.
std::optional<FileError> writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure(FileError::Operation::write, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

int fsyncRetrying(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

// A bare name such as "a.json" has an empty parent path, which cannot be opened as a folder; "."
// stands for the current one.
std::filesystem::path folderOf(const std::filesystem::path& file) {
    auto folder = file.parent_path();
    return folder.empty() ? std::filesystem::path{"."} : folder;
}

// Opens the path afresh just to flush it. This serves folders as well as files, the caller
// choosing the flags that suit each.
std::optional<FileError> openAndSynchronize(const std::filesystem::path& path, int openFlags) {
    FileDescriptor fd{::open(path.c_str(), openFlags | O_CLOEXEC)};
    if (!fd.isOpen()) return failure(FileError::Operation::open, path);
    if (fsyncRetrying(fd.get()) != 0) return failure(FileError::Operation::synchronize, path);
    return std::nullopt;
}

// Writes and flushes the temporary file; the caller renames it into place.
std::optional<FileError> fillTemporaryFile(int fd, std::string_view bytes, mode_t mode,
                                           const std::filesystem::path& path) {
    // mkostemp creates the file readable and writable by its owner alone. fchmod, unlike a mode
    // given to open, is not reduced by the umask, so the file gets exactly the requested mode
    // before it takes the target's name.
    if (::fchmod(fd, mode) != 0) return failure(FileError::Operation::write, path);
    if (auto error = writeAll(fd, bytes, path)) return error;
    if (fsyncRetrying(fd) != 0) return failure(FileError::Operation::synchronize, path);
    return std::nullopt;
}

// mkostemp replaces these six characters with letters and digits.
constexpr std::string_view uniqueTemplate = "XXXXXX";

// The temporary files of an atomic write: hidden, named for the file they replace.
std::string temporaryPrefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".";
}

bool isUniqueSuffix(std::string_view text) {
    if (text.size() != uniqueTemplate.size()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

std::string FileError::description() const {
    std::string text = "could not ";
    text += operationVerb(operation);
    text += ' ';
    text += path.string();
    text += ": ";
    if (operation == Operation::checkType) {
        // For checkType the number only selects the wording: readRegularFileIfPresent passes
        // EISDIR for a folder and EINVAL for the other kinds.
        text += errorNumber == EISDIR ? "it is a folder, not a regular file" : "not a regular file";
        return text;
    }
    // strerrordesc_np would be locale-independent but is missing from older C libraries; the
    // errno number is appended so that a translated message is still unambiguous.
    char buffer[256] = {};
    // This is the GNU form of strerror_r, which may return a fixed string and leave the buffer
    // untouched, so the returned pointer is the one to use.
    const char* message = strerror_r(errorNumber, buffer, sizeof buffer);
    text += message ? message : "unknown error";
    text += " (errno ";
    text += std::to_string(errorNumber);
    text += ')';
    return text;
}

// For "conf/a.json" the temporary file is "conf/.a.json." plus six characters. It has to be in the
// same folder because rename cannot cross file systems. An error from a step before the rename
// leaves the old file as it was; an error from the final folder flush comes when the new content
// is already in place.
std::optional<FileError> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                             mode_t mode) {
    auto folder = folderOf(file);
    std::string pattern = (folder / temporaryPrefix(file)).string() + std::string(uniqueTemplate);
    std::vector<char> temporaryName(pattern.begin(), pattern.end());
    temporaryName.push_back('\0');

    FileDescriptor fd{::mkostemp(temporaryName.data(), O_CLOEXEC)};
    if (!fd.isOpen()) return failure(FileError::Operation::open, pattern);
    std::filesystem::path temporary{temporaryName.data()};

    if (auto error = fillTemporaryFile(fd.get(), bytes, mode, temporary)) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        // The error is built before unlink, which could overwrite errno.
        auto error = failure(FileError::Operation::rename, file);
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename is a change to the folder, so the folder needs its own flush before the new name
    // is sure to survive a power loss.
    return openAndSynchronize(folder, O_RDONLY | O_DIRECTORY);
}

void removeLeftoverTemporaryFiles(const std::filesystem::path& file) {
    // The names mkostemp made from the pattern above: the prefix and six more characters.
    std::string prefix = "." + file.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(file), error)) {
        auto name = entry.path().filename().string();
        // The length check demands exactly six characters after the prefix: for "a.json" the
        // prefix ".a.json." has 8, so only names of 14 match. Unlike removeAtomicWriteLeftovers,
        // this accepts any six characters.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && entry.is_regular_file(error)) {
            ::unlink(entry.path().c_str());
        }
    }
}

std::optional<FileError> synchronizeFile(const std::filesystem::path& file) {
    // Flushes the file's content only; a recent creation or rename also needs its folder flushed.
    return openAndSynchronize(file, O_WRONLY);
}

namespace {

// Reads to the end; more than limit bytes fail with EFBIG.
std::variant<std::optional<std::string>, FileError> readToEnd(int fd, const char* file, std::size_t limit,
                                                              std::size_t expectedSize = 0) {
    std::string bytes;
    // The expected size only saves reallocations. The loop reads until end of file whatever the
    // size was said to be.
    bytes.reserve(std::min(expectedSize, limit));
    char buffer[16384];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            return failure(FileError::Operation::read, file, error);
        }
        if (count == 0) break;
        // Checked before appending, so the string stays within the limit, and a file of exactly
        // limit bytes still passes. With a limit of 20000, a first read of 16384 fits and a
        // further 4000 would make 20384, which fails.
        if (bytes.size() + static_cast<std::size_t>(count) > limit) {
            return failure(FileError::Operation::read, file, EFBIG);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return std::optional<std::string>{std::move(bytes)};
}

}  // namespace

std::variant<std::optional<std::string>, FileError> readRegularFileIfPresent(const std::filesystem::path& path) {
    const char* file = path.c_str();
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    FileDescriptor fd{::open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (!fd.isOpen()) {
        const int error = errno;
        if (error == ENOENT) return std::optional<std::string>{};
        return failure(FileError::Operation::open, file, error);
    }
    struct stat status {};
    // Asks the open descriptor rather than the path, so the type and size belong to the very file
    // that is read, even if the name is given to another one meanwhile.
    if (::fstat(fd.get(), &status) != 0) return failure(FileError::Operation::read, file);
    if (S_ISDIR(status.st_mode)) return failure(FileError::Operation::checkType, file, EISDIR);
    if (!S_ISREG(status.st_mode)) return failure(FileError::Operation::checkType, file, EINVAL);
    // off_t is signed; a negative size would turn into a huge number in the conversion.
    const auto size = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
    if (size > maximumRegularFileSize) return failure(FileError::Operation::read, file, EFBIG);
    // The limit holds during the read too, for a file that grows meanwhile.
    return readToEnd(fd.get(), file, maximumRegularFileSize, size);
}

// Checks neither type nor size, so it also reads files that report a size of zero but have
// content, as those under /proc do. Opening a FIFO here waits for a writer.
std::variant<std::optional<std::string>, FileError> readFileIfPresent(const char* file) {
    FileDescriptor fd{::open(file, O_RDONLY | O_CLOEXEC)};
    if (!fd.isOpen()) {
        const int error = errno;
        if (error == ENOENT) return std::optional<std::string>{};
        return failure(FileError::Operation::open, file, error);
    }
    return readToEnd(fd.get(), file, std::numeric_limits<std::size_t>::max());
}

// Creates the missing folders from the top down: "/a/b" tries "/a", then "/a/b". The mode, reduced
// by the umask, applies to new folders only; existing ones keep theirs.
std::optional<FileError> createDirectories(const std::filesystem::path& folder, mode_t mode) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // The root is not something to create, and a trailing slash yields an empty last part.
        if (part == partial.root_path() || part.empty()) continue;
        if (::mkdir(partial.c_str(), mode) == 0 || errno == EEXIST) continue;
        return failure(FileError::Operation::createDirectory, partial);
    }
    struct stat status {};
    // EEXIST above is also what mkdir gives for a plain file of that name, so the end result is
    // checked here. stat follows links, so a link to a folder is accepted.
    if (::stat(folder.c_str(), &status) != 0) return failure(FileError::Operation::createDirectory, folder);
    if (!S_ISDIR(status.st_mode)) return failure(FileError::Operation::createDirectory, folder, ENOTDIR);
    return std::nullopt;
}

// A file that is already gone counts as success, so calling this twice is harmless.
std::optional<FileError> removeFileIfPresent(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) == 0 || errno == ENOENT) return std::nullopt;
    return failure(FileError::Operation::remove, file);
}

std::optional<FileError> renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
    return failure(FileError::Operation::rename, to);
}

// Renames the file to its own name plus the suffix and six unique characters, and returns the new
// path. Earlier files moved aside keep their names, since mkostemp only creates names not yet
// taken.
std::variant<std::filesystem::path, FileError> moveAsideUniquely(const std::filesystem::path& file,
                                                                 std::string_view suffix) {
    std::string pattern = file.string() + std::string(suffix) + std::string(uniqueTemplate);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The placeholder reserves the name; the rename then replaces it atomically.
    {
        FileDescriptor fd{::mkostemp(name.data(), O_CLOEXEC)};
        if (!fd.isOpen()) return failure(FileError::Operation::open, pattern);
    }
    std::filesystem::path aside{name.data()};
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        auto error = failure(FileError::Operation::rename, aside);
        ::unlink(aside.c_str());
        return error;
    }
    return aside;
}

// Returns how many files were removed. It is a best effort: a folder that cannot be opened gives
// 0, and an error midway ends the loop with the count so far.
int removeAtomicWriteLeftovers(const std::filesystem::path& file) {
    const std::string prefix = temporaryPrefix(file);
    std::error_code error;
    std::filesystem::directory_iterator entries(folderOf(file), error);
    if (error) return 0;
    int removed = 0;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const auto& entry = *entries;
        const std::string name = entry.path().filename().string();
        // The prefix test has to come first: substr throws when its start lies beyond the end of a
        // shorter name.
        if (!name.starts_with(prefix) || !isUniqueSuffix(std::string_view(name).substr(prefix.size()))) continue;
        // Only plain files of ours go: never a link, never a folder that happens to have the name.
        std::error_code kindError;
        // is_regular_file follows links, so a link to a plain file would pass without the
        // is_symlink test.
        if (entry.is_symlink(kindError) || !entry.is_regular_file(kindError)) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace pelorix::platform

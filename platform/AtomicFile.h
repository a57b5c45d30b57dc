#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pelorix::platform {

// A failed file-system call: what was attempted, on which path, and the errno it returned.
struct FileError {
    // checkType: the path names something other than a regular file (a folder, a FIFO, a device);
    // errorNumber is EISDIR for a folder and EINVAL otherwise.
    enum class Operation { createDirectory, open, write, synchronize, rename, read, remove, close, checkType };

    Operation operation;
    int errorNumber;
    std::filesystem::path path;

    // "could not write /path: No space left on device"; locale-independent.
    std::string description() const;
    friend bool operator==(const FileError&, const FileError&) = default;
};

// Replaces the file's content so that a reader, a crash or a power loss sees either the old or
// the new bytes, never a mix: a temporary file in the same folder is written and flushed, renamed
// over the file, and the folder is flushed so the rename itself survives. The new file gets
// `mode`; on failure the old file is untouched and the temporary file removed.
std::optional<FileError> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                             mode_t mode = 0600);

// Removes the temporary files that writeFileAtomically leaves beside `file` when the process is
// killed during a write. Call it only when no write to the file can be running.
void removeLeftoverTemporaryFiles(const std::filesystem::path& file);

// Opens the file for writing and flushes it to the disk.
std::optional<FileError> synchronizeFile(const std::filesystem::path& file);

// The largest file readRegularFileIfPresent reads; the user's settings and state files are
// kilobytes.
inline constexpr std::size_t maximumRegularFileSize = 16 * 1024 * 1024;

// The bytes of a file in the user's folders, or none when it does not exist. Anything may sit at
// such a path, so only a regular file (or a link to one) of at most maximumRegularFileSize bytes
// is read: a FIFO would block the reader, a link to /dev/zero never ends. A refused path fails
// with checkType (a folder, a FIFO, a device, a socket) or read with EFBIG (too large), and is
// left as it is.
std::variant<std::optional<std::string>, FileError> readRegularFileIfPresent(const std::filesystem::path& file);

// The bytes of a kernel file (/proc, /sys), or none when it does not exist. Kernel files report
// no size, so nothing is checked; the path is already in the system's form, because a reader of
// many small files (a process scan) would otherwise build and split a path object for each.
std::variant<std::optional<std::string>, FileError> readFileIfPresent(const char* file);

// Creates the folder and any missing parents with `mode`; an existing folder is fine and keeps
// its mode.
std::optional<FileError> createDirectories(const std::filesystem::path& folder, mode_t mode = 0700);

// Removes the file; a file that is already gone is not an error.
std::optional<FileError> removeFileIfPresent(const std::filesystem::path& file);

// Renames within one file system (atomically replacing `to`).
std::optional<FileError> renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the file beside itself under a name no other file has: its own name, `suffix` and six
// random characters ("defaults.json.corrupt-h3Xk9q"), so that every copy kept aside survives the
// next one. Answers the new path; a file that is gone fails with ENOENT.
std::variant<std::filesystem::path, FileError> moveAsideUniquely(const std::filesystem::path& file,
                                                                 std::string_view suffix);

// Removes the temporary files that writeFileAtomically left beside `file` when the process was
// killed between creating one and renaming it into place. Only names of exactly that form go;
// answers how many were removed. Call it while no other writer of the file runs.
int removeAtomicWriteLeftovers(const std::filesystem::path& file);

}  // namespace pelorix::platform

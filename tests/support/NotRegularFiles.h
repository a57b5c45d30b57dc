#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pelorix::testing {

// What a user's settings or state file may turn out to be instead of a regular file: each one
// hung or bloated a reader that opened and read whatever it found.
enum class NotRegularFile {
    fifo,           // opening it waits for a writer
    linkToDevZero,  // reading it never ends
    folder,         // reading it fails
    oversizedFile,  // a regular file far beyond any settings file (sparse, so it costs no disk)
};

inline constexpr NotRegularFile allNotRegularFiles[] = {NotRegularFile::fifo, NotRegularFile::linkToDevZero,
                                                        NotRegularFile::folder, NotRegularFile::oversizedFile};

inline const char* describe(NotRegularFile kind) {
    switch (kind) {
        case NotRegularFile::fifo: return "a FIFO";
        case NotRegularFile::linkToDevZero: return "a link to /dev/zero";
        case NotRegularFile::folder: return "a folder";
        case NotRegularFile::oversizedFile: return "a 64 MiB file";
    }
    return "?";
}

inline constexpr std::uintmax_t oversizedFileBytes = 64u * 1024 * 1024;

// Puts kind at path (its folder is created).
inline void placeNotRegularFile(const std::filesystem::path& path, NotRegularFile kind) {
    std::filesystem::create_directories(path.parent_path());
    switch (kind) {
        case NotRegularFile::fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), "mkfifo");
            break;
        case NotRegularFile::linkToDevZero: std::filesystem::create_symlink("/dev/zero", path); break;
        case NotRegularFile::folder: std::filesystem::create_directory(path); break;
        case NotRegularFile::oversizedFile:
            std::ofstream(path, std::ios::binary).put('{');
            std::filesystem::resize_file(path, oversizedFileBytes);
            break;
    }
}

// Whether path still holds what placeNotRegularFile put there, unchanged.
inline bool stillHolds(const std::filesystem::path& path, NotRegularFile kind) {
    std::error_code error;
    switch (kind) {
        case NotRegularFile::fifo: return std::filesystem::is_fifo(std::filesystem::symlink_status(path, error));
        case NotRegularFile::linkToDevZero: return std::filesystem::read_symlink(path, error) == "/dev/zero";
        case NotRegularFile::folder: return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
        case NotRegularFile::oversizedFile: return std::filesystem::file_size(path, error) == oversizedFileBytes;
    }
    return false;
}

}  // namespace pelorix::testing

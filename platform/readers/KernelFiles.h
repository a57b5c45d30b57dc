#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Small helpers for the text files of /proc and /sys. Those files report a size of 0 and are
// generated on each read, so they are read with a plain read() loop until end of file.
namespace pelorix::platform {

struct KernelFileText {
    std::string text;
    int error = 0;  // errno of the failed call; 0 when the file was read
};

KernelFileText readKernelFile(const std::string& path);

// The file's text with surrounding white space removed, or none when it cannot be read.
std::optional<std::string> readTrimmedFile(const std::string& path);
std::optional<std::uint64_t> readUnsignedFile(const std::string& path);

struct DirectoryListing {
    std::vector<std::string> names;  // without "." and "..", in no particular order
    int error = 0;
};

DirectoryListing listDirectory(const std::string& path);
bool pathExists(const std::string& path);
// The target of a symbolic link, or none when the path is not a link.
std::optional<std::string> readLink(const std::string& path);

std::string_view trimmed(std::string_view text);
std::optional<std::uint64_t> parseUnsigned(std::string_view text);
std::optional<double> parseDouble(std::string_view text);
// A /proc entry named by a process id; none for "self", other names and ids beyond int32.
std::optional<std::int32_t> parseProcessID(std::string_view name);
// The number of a folder name such as "cpu3" or "policy0"; none for any other name.
std::optional<std::uint64_t> numberedName(std::string_view name, std::string_view prefix);
std::vector<std::string_view> splitFields(std::string_view line);
// The next field of `line` split as splitFields() does, taken off its front; none when only
// blanks are left. For a reader that needs the first few fields of many lines without a list.
std::optional<std::string_view> takeField(std::string_view& line);
// A device number written "major:minor" (sysfs dev files, mountinfo); none when malformed.
using DeviceNumber = std::pair<std::uint32_t, std::uint32_t>;
std::optional<DeviceNumber> parseDeviceNumber(std::string_view text);
// The lines of a text, the last one also when it has no final newline.
std::vector<std::string_view> splitLines(std::string_view text);
// The next line of `text` as splitLines() gives it, taken off its front; none when nothing is
// left. For a reader that walks the lines of a file read every tick without a list of them.
std::optional<std::string_view> takeLine(std::string_view& text);
// A CPU list such as "0-3,8,10-11" as processor numbers; none when malformed.
std::optional<std::vector<std::uint32_t>> parseCPUList(std::string_view text);

}  // namespace pelorix::platform

#pragma once

#include <charconv>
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

// The text without blanks, tabs and line ends at either end.
inline std::string_view trimmed(std::string_view text);
inline std::optional<std::uint64_t> parseUnsigned(std::string_view text);
std::optional<double> parseDouble(std::string_view text);
// A /proc entry named by a process id; none for "self", other names and ids beyond int32.
std::optional<std::int32_t> parseProcessID(std::string_view name);
// The number of a folder name such as "cpu3" or "policy0"; none for any other name.
std::optional<std::uint64_t> numberedName(std::string_view name, std::string_view prefix);
std::vector<std::string_view> splitFields(std::string_view line);
// The next field of `line` split as splitFields() does, taken off its front; none when only
// blanks are left. For a reader that needs the first few fields of many lines without a list.
inline std::optional<std::string_view> takeField(std::string_view& line);
// A device number written "major:minor" (sysfs dev files, mountinfo); none when malformed.
using DeviceNumber = std::pair<std::uint32_t, std::uint32_t>;
std::optional<DeviceNumber> parseDeviceNumber(std::string_view text);
// The lines of a text, the last one also when it has no final newline.
std::vector<std::string_view> splitLines(std::string_view text);
// The next line of `text` as splitLines() gives it, taken off its front; none when nothing is
// left. For a reader that walks the lines of a file read every tick without a list of them.
inline std::optional<std::string_view> takeLine(std::string_view& text);
// A CPU list such as "0-3,8,10-11" as processor numbers; none when malformed.
std::optional<std::vector<std::uint32_t>> parseCPUList(std::string_view text);

// Every field of every line of every kernel file read each tick, and of every process a scan
// reads, passes through these: they are defined here so that each reader's loop can inline
// them, and they look at characters by hand rather than through a search of a set per character.

inline bool isFieldBlank(char c) {
    // Most characters of a field are above ' ', which settles them with one comparison.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && (byte == ' ' || byte == '\t');
}

inline std::string_view trimmed(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

inline std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || text.empty()) return std::nullopt;
    return value;
}

inline std::optional<std::string_view> takeField(std::string_view& line) {
    std::size_t start = 0;
    while (start < line.size() && isFieldBlank(line[start])) ++start;
    if (start == line.size()) {
        line = {};
        return std::nullopt;
    }
    std::size_t end = start + 1;
    while (end < line.size() && !isFieldBlank(line[end])) ++end;
    const auto field = line.substr(start, end - start);
    line.remove_prefix(end);
    return field;
}

inline std::optional<std::string_view> takeLine(std::string_view& text) {
    if (text.empty()) return std::nullopt;
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace pelorix::platform

#include "platform/readers/KernelFiles.h"

#include "Pelorix/readers/UTF8Text.h"

#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>

namespace pelorix::platform {

KernelFileText readKernelFile(const std::string& path) {
    KernelFileText result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    std::array<char, 4096> buffer;
    for (;;) {
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            result.text.append(buffer.data(), static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            result.error = errno;
            result.text.clear();
            break;
        }
    }
    ::close(fd);
    return result;
}

std::optional<std::string> readTrimmedFile(const std::string& path) {
    auto file = readKernelFile(path);
    if (file.error != 0) return std::nullopt;
    return std::string(trimmed(file.text));
}

std::optional<std::uint64_t> readUnsignedFile(const std::string& path) {
    auto text = readTrimmedFile(path);
    if (!text) return std::nullopt;
    return parseUnsigned(*text);
}

DirectoryListing listDirectory(const std::string& path) {
    DirectoryListing listing;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    while (dirent* entry = ::readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        listing.names.emplace_back(name);
    }
    return listing;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> readLink(const std::string& path) {
    std::array<char, PATH_MAX> buffer;
    ssize_t count = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (count < 0 || static_cast<std::size_t>(count) >= buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(count));
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        auto start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        auto end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::optional<std::vector<std::uint32_t>> parseCPUList(std::string_view text) {
    std::vector<std::uint32_t> cpus;
    text = trimmed(text);
    if (text.empty()) return cpus;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        auto range = text.substr(at, end - at);
        auto dash = range.find('-');
        auto first = parseUnsigned(range.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : parseUnsigned(range.substr(dash + 1));
        // A range wider than any kernel's CPU limit is malformed, not a reason to allocate.
        if (!first || !last || *last < *first || *last >= 65536) return std::nullopt;
        for (auto cpu = *first; cpu <= *last; ++cpu) cpus.push_back(static_cast<std::uint32_t>(cpu));
        at = end + 1;
    }
    return cpus;
}

}  // namespace pelorix::platform

namespace pelorix::platform {

std::string validUTF8(std::string_view bytes) { return repairedUTF8(bytes); }

}  // namespace pelorix::platform

/*
 * Reads small kernel files, folders and links once per call, and parses the text they hold. The
 * readers report failure as an errno or as none, without throwing for a missing file. The number
 * parsers defined here accept a text only if all of it fits, so trailing characters give none
 * rather than a partial value. Functions that return string_views point into the caller's text,
 * which must outlive them.
 */
#include "platform/readers/KernelFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <variant>

#include "platform/AtomicFile.h"

namespace pelorix::platform {

KernelFileText readKernelFile(const std::string& path) {
    auto read = readFileIfPresent(path.c_str());
    if (const auto* failure = std::get_if<FileError>(&read)) return {{}, failure->errorNumber};
    auto& bytes = std::get<std::optional<std::string>>(read);
    // An absent file arrives as an empty optional, not as a FileError, and is given the errno that
    // open would have set.
    if (!bytes) return {{}, ENOENT};
    return {std::move(*bytes), 0};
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
    // The unique_ptr closes the folder on every way out. Names keep the order readdir gives, so
    // callers that need an order sort them.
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
    // stat follows links, so a link whose target is gone counts as not existing.
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> readLink(const std::string& path) {
    std::array<char, PATH_MAX> buffer;
    ssize_t count = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink neither ends the text with a zero nor reports truncation, so a completely filled
    // buffer is treated as cut off.
    if (count < 0 || static_cast<std::size_t>(count) >= buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(count));
}

std::optional<std::int32_t> parseProcessID(std::string_view name) {
    std::int32_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // from_chars stops at the first character that does not fit: "12a" parses as 12 with `end`
    // before the "a", and is refused. "-5" parses whole, hence the sign test.
    if (error != std::errc{} || end != name.data() + name.size() || name.empty() || pid < 0) return std::nullopt;
    return pid;
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    // Independent of the locale, and strict: leading blanks or a plus sign are refused, while
    // "inf" and "nan" pass, so callers check for finite values.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> numberedName(std::string_view name, std::string_view prefix) {
    // "hwmon3" with prefix "hwmon" gives 3; the bare prefix has no number and gives none.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    return parseUnsigned(name.substr(prefix.size()));
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (const auto field = takeField(line)) fields.push_back(*field);
    return fields;
}

std::optional<DeviceNumber> parseDeviceNumber(std::string_view text) {
    text = trimmed(text);
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto major = parseUnsigned(text.substr(0, colon));
    auto minor = parseUnsigned(text.substr(colon + 1));
    // Checked before the casts, which would silently wrap a larger number to another device.
    if (!major || !minor || *major > UINT32_MAX || *minor > UINT32_MAX) return std::nullopt;
    return DeviceNumber{static_cast<std::uint32_t>(*major), static_cast<std::uint32_t>(*minor)};
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        // Steps over the newline, so "a\nb\n" gives two lines and no empty third; blank lines in
        // between are kept.
        at = end + 1;
    }
    return lines;
}

std::optional<std::vector<std::uint32_t>> parseCPUList(std::string_view text) {
    std::vector<std::uint32_t> cpus;
    text = trimmed(text);
    // An empty list is valid and means no CPUs, unlike none, which means malformed.
    if (text.empty()) return cpus;
    std::size_t at = 0;
    // With <= the empty part after a trailing comma is still parsed instead of being skipped.
    while (at <= text.size()) {
        auto end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        auto range = text.substr(at, end - at);
        auto dash = range.find('-');
        // Without a dash, substr takes the whole part and `last` equals `first`: "0-2,5" gives 0,
        // 1, 2, 5.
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

/*
 * Reads attributes by name; the first read of a name files it under files_ or missing_, and later
 * reads follow that choice. The numeric readers go through trimmed(), so they share this memory
 * and the wentAway_ flag.
 */
#include "platform/readers/KeptSysfsFolder.h"

#include <cerrno>
#include <cmath>
#include <utility>

namespace pelorix::platform {

KeptSysfsFolder::KeptSysfsFolder(std::string folder) : folder_(std::move(folder)) {}

std::optional<std::string> KeptSysfsFolder::trimmed(std::string_view name) {
    if (missing_.contains(name)) return std::nullopt;
    auto kept = files_.find(name);
    if (kept == files_.end()) {
        auto file = std::make_unique<KeptKernelFile>(folder_ + "/" + std::string(name), KernelFileLayout::whole);
        auto text = file->read();
        // Neither a file the driver did not create nor one this process may not read (energy
        // counters are root's) comes to be without the device being registered again.
        if (text.error == ENOENT || text.error == EACCES || text.error == EPERM) {
            missing_.emplace(name);
            return std::nullopt;
        }
        // Kept even when the first read failed with another error, such as a passing EIO, so the
        // next call tries again; wasRead then stays false until a read succeeds.
        files_.emplace(std::string(name), Kept{std::move(file), text.error == 0});
        if (text.error != 0) return std::nullopt;
        return std::string(platform::trimmed(text.text));
    }
    auto text = kept->second.file->read();
    if (text.error != 0) {
        // Other errors yield no value this time but leave the flag alone.
        if (kept->second.wasRead && (text.error == ENODEV || text.error == ENOENT)) wentAway_ = true;
        return std::nullopt;
    }
    kept->second.wasRead = true;
    return std::string(platform::trimmed(text.text));
}

std::optional<std::uint64_t> KeptSysfsFolder::unsignedValue(std::string_view name) {
    auto text = trimmed(name);
    if (!text) return std::nullopt;
    return parseUnsigned(*text);
}

std::optional<double> KeptSysfsFolder::number(std::string_view name) {
    auto text = trimmed(name);
    if (!text) return std::nullopt;
    auto value = parseDouble(*text);
    // parseDouble accepts "nan" and "inf", so they are turned away here.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace pelorix::platform

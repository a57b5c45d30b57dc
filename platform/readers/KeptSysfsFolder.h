#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/readers/KeptKernelFile.h"

namespace pelorix::platform {

// The attribute files of one sysfs device folder (a hardware-monitoring chip, a power supply, a
// graphics card), each opened on its first read and read again through its descriptor after
// that. A driver fixes a device's attributes when it registers the device, so a file that does
// not exist, or that this process may not read, is remembered as missing and not tried again on
// every tick. A file that could be read once and then reports ENODEV or ENOENT means the device
// itself went away: `wentAway()` tells the owner to list its devices again. Not thread safe: the
// owner serialises reads.
class KeptSysfsFolder {
public:
    explicit KeptSysfsFolder(std::string folder);

    const std::string& folder() const { return folder_; }
    // The text with surrounding white space removed; none when missing or unreadable.
    std::optional<std::string> trimmed(std::string_view name);
    std::optional<std::uint64_t> unsignedValue(std::string_view name);
    // A finite number; none when missing, unreadable or not a number.
    std::optional<double> number(std::string_view name);
    bool wentAway() const { return wentAway_; }

private:
    std::string folder_;
    struct Kept {
        std::unique_ptr<KeptKernelFile> file;
        bool wasRead = false;  // a file that never read is no sign of a device leaving
    };
    std::map<std::string, Kept, std::less<>> files_;
    std::set<std::string, std::less<>> missing_;
    bool wentAway_ = false;
};

}  // namespace pelorix::platform

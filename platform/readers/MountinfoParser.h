#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix::platform {

// One line of /proc/<pid>/mountinfo.
struct MountEntry {
    std::uint64_t mountID = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;        // the folder of the file system that is mounted here ("/" for all of it)
    std::string mountPoint;  // octal escapes such as \040 decoded
    std::string fileSystemType;
    std::string source;

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// The parseable lines of a mountinfo text; a malformed line is left out.
std::vector<MountEntry> parseMountinfo(std::string_view text);

// Network file systems: never local, and a call on them can hang while the server is away.
bool isNetworkFileSystem(std::string_view type);

// The mounts a user would call volumes: file systems on a block device, network shares and
// pooled file systems, mounted at "/" or anywhere outside the system's own folders (/boot,
// /efi, /usr, /var, /tmp, /snap, /dev, /proc, /sys, /run other than /run/media, and hidden
// folders). Read-only images such as squashfs are left out. A second mount of the same
// folder of the same file system (a bind mount) is left out, and a mount that was mounted
// over by a later one gives way to it.
std::vector<MountEntry> visibleVolumeMounts(const std::vector<MountEntry>& mounts);

}  // namespace pelorix::platform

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
    // The "subvol=" of the super options (btrfs): the subvolume holding `root`. A mount whose root
    // is that subvolume's own root mounts a subvolume; one whose root lies below it is a bind
    // mount of a folder. Empty for other file systems.
    std::string subvolume = {};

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
// folder of the same file system, or of a folder below a shown one (a bind mount), is left out,
// and a mount that was mounted over by a later one gives way to it. A subvolume mounted apart
// (btrfs's "subvol=@home" beside "subvol=@", or a subvolume nested in a shown one) is a volume
// of its own, as df lists it: it has its own mount folder, though it shares its file system's
// space.
std::vector<MountEntry> visibleVolumeMounts(const std::vector<MountEntry>& mounts);

}  // namespace pelorix::platform

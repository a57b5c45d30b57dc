/*
 * Turns mountinfo text into mount entries, then reduces them to the mounts worth showing as
 * volumes. parseMountinfo decodes the escaped paths up front, so the later folder comparisons work
 * on plain text. visibleVolumeMounts depends on the order of its input: a later mount displaces an
 * earlier one on the same mount point, while an earlier mount wins over a later bind mount of the
 * same folder. The functions keep no state between calls.
 */
#include "platform/readers/MountinfoParser.h"

#include <algorithm>
#include <array>

#include "Pelorix/readers/UTF8Text.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The kernel escapes space, tab, newline and backslash in paths as \ooo.
std::string unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash; anything shorter is copied as it
        // stands. \040 gives 0*64 + 4*8 + 0 = 32, a space. A decoded backslash (\134) is not
        // examined again, because the index moves past the whole escape.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) && isOctalDigit(field[i + 2]) &&
            isOctalDigit(field[i + 3])) {
            text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return repairedUTF8(text);
}

// Compares whole path components: "/usr/lib" is below "/usr", but "/usrdata" is not. "/" needs its
// own case because the character after it in "/home" is 'h', not a slash.
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (path.substr(0, folder.size()) != folder) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

bool isSystemFolder(std::string_view path) {
    static constexpr std::array<std::string_view, 9> systemFolders = {"/boot", "/efi", "/usr",  "/var", "/tmp",
                                                                       "/snap", "/dev", "/proc", "/sys"};
    for (auto folder : systemFolders) {
        if (isAtOrBelow(path, folder)) return true;
    }
    if (isAtOrBelow(path, "/run") && !isAtOrBelow(path, "/run/media")) return true;
    // Finds a hidden folder at any depth, such as "/home/.cache/disk".
    return path.find("/.") != std::string_view::npos;
}

bool isVolumeFileSystem(const MountEntry& mount) {
    if (isNetworkFileSystem(mount.fileSystemType)) return true;
    if (mount.fileSystemType == "zfs" || mount.fileSystemType == "bcachefs") return true;
    // Must come before the "/dev/" test, since such images are commonly mounted from loop devices
    // under /dev.
    if (mount.fileSystemType == "squashfs" || mount.fileSystemType == "erofs") return false;
    return mount.source.compare(0, 5, "/dev/") == 0;
}

bool sameDevice(const MountEntry& a, const MountEntry& b) { return a.major == b.major && a.minor == b.minor; }

// With subvolume "/@home", a root of "/@home" is the subvolume itself, while "/@home/docs" is a
// folder inside it.
bool mountsASubvolume(const MountEntry& mount) { return !mount.subvolume.empty() && mount.subvolume == mount.root; }

// Another view of what `kept` shows: the same folder of its file system, or a folder below it
// that is no subvolume of its own.
bool isBindMountOf(const MountEntry& mount, const MountEntry& kept) {
    if (!sameDevice(kept, mount)) return false;
    return mount.root == kept.root || (isAtOrBelow(mount.root, kept.root) && !mountsASubvolume(mount));
}

// The value of "subvol=" in a comma-separated option list; empty when it has none.
std::string subvolumeOption(std::string_view options) {
    constexpr std::string_view key = "subvol=";
    while (!options.empty()) {
        const auto comma = options.find(',');
        const auto option = options.substr(0, comma);
        // The "=" in the key keeps "subvolid=256" from matching. The value is decoded like `root`,
        // so that the two can be compared.
        if (option.starts_with(key)) return unescaped(option.substr(key.size()));
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return {};
}

}  // namespace

std::vector<MountEntry> parseMountinfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    for (auto line : splitLines(text)) {
        auto fields = splitFields(line);
        // id parent major:minor root mountpoint options [optional fields...] - type source superoptions
        auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // The number of optional fields varies, so type and source are found relative to the "-".
        // At least six fields must precede it, and type and source must follow it; the super
        // options may be missing.
        if (fields.size() < 6 || separator == fields.end() || fields.end() - separator < 3 ||
            separator - fields.begin() < 6) {
            continue;
        }
        auto id = parseUnsigned(fields[0]);
        auto device = parseDeviceNumber(fields[2]);
        if (!id || !device) continue;
        const auto superOptions = fields.end() - separator > 3 ? separator[3] : std::string_view();
        mounts.push_back({*id, device->first, device->second, unescaped(fields[3]), unescaped(fields[4]),
                          std::string(separator[1]), unescaped(separator[2]), subvolumeOption(superOptions)});
    }
    return mounts;
}

bool isNetworkFileSystem(std::string_view type) {
    static constexpr std::array<std::string_view, 16> networkTypes = {
        "nfs",        "nfs4",        "cifs",        "smb3",           "smbfs",       "ncpfs",     "9p",      "ceph",
        "glusterfs",  "afs",         "davfs",       "fuse.sshfs",     "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs"};
    return std::find(networkTypes.begin(), networkTypes.end(), type) != networkTypes.end();
}

std::vector<MountEntry> visibleVolumeMounts(const std::vector<MountEntry>& mounts) {
    std::vector<MountEntry> visible;
    for (const auto& mount : mounts) {
        // Whatever is mounted later over a mount point hides what was there, volume or not.
        std::erase_if(visible, [&](const MountEntry& kept) { return kept.mountPoint == mount.mountPoint; });
        if (!isVolumeFileSystem(mount) || isSystemFolder(mount.mountPoint)) continue;
        // Compares with visible mounts only, so a folder is still shown when the other mount of
        // its file system was filtered out, for instance one under /var.
        const bool isBindMount = std::any_of(visible.begin(), visible.end(),
                                             [&](const MountEntry& kept) { return isBindMountOf(mount, kept); });
        if (!isBindMount) visible.push_back(mount);
    }
    return visible;
}

}  // namespace pelorix::platform

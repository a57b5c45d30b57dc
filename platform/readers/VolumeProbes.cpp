/*
 * Answers two questions about a mounted file system: how much space it has and which UUID and
 * label it carries. Space comes from statvfs, converted to bytes with overflow checks; the bounded
 * probe runs another space probe on a detached thread and gives up after a set wait, using a
 * shared set of pending paths to avoid asking twice at once. Identity comes from the superblock or
 * from udev's links, and is kept in a map under a lock until retainOnly() drops the mounts that
 * are gone.
 */
#include "platform/readers/VolumeProbes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <thread>
#include <utility>

#ifdef PELORIX_HAVE_BLKID
#include <blkid/blkid.h>
#endif

#include "platform/AlternateSignalStack.h"
#include "Pelorix/readers/UTF8Text.h"
#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

// None instead of a wrapped number when the byte count does not fit 64 bits.
std::optional<std::uint64_t> product(std::uint64_t count, std::uint64_t size) {
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(count, size, &result)) return std::nullopt;
    return result;
}

// udev writes characters outside its safe set as \xNN in link names.
std::string unescapeUdev(std::string_view name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned byte = 0;
        // For My\x20Disk the match is at index 2: "20" is read as hexadecimal 32, a space, and the
        // index moves past the four characters to the D. Both digits must parse, so \x2g is copied
        // as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::from_chars(name.data() + i + 2, name.data() + i + 4, byte, 16).ptr == name.data() + i + 4) {
            text.push_back(static_cast<char>(byte));
            i += 3;
            continue;
        }
        text.push_back(name[i]);
    }
    // Repaired after decoding, since one character may be spread over several escapes and the
    // decoded bytes need not be valid UTF-8.
    return repairedUTF8(text);
}

// stat follows symbolic links, so a udev link matches when the node it leads to has this device
// number.
bool isDeviceNode(const std::string& path, std::uint32_t major, std::uint32_t minor) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && ::major(info.st_rdev) == major &&
           ::minor(info.st_rdev) == minor;
}

std::optional<std::string> linkNameFor(const std::string& folder, const MountEntry& mount) {
    for (const auto& name : listDirectory(folder).names) {
        if (isDeviceNode(folder + "/" + name, mount.major, mount.minor)) return unescapeUdev(name);
    }
    return std::nullopt;
}

#ifdef PELORIX_HAVE_BLKID
std::optional<VolumeIdentity> probeSuperblock(const std::string& device) {
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe) return std::nullopt;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    std::optional<VolumeIdentity> identity;
    // Zero means one clear result. Nothing found, an ambiguous result or an error leaves the
    // identity none, and the caller turns to udev's links.
    if (blkid_do_safeprobe(probe) == 0) {
        // Set before the lookups, so a file system with neither value gives an empty identity,
        // which is still an answer and keeps the links from being read.
        identity.emplace();
        const char* value = nullptr;
        if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
            identity->uuid = repairedUTF8(value);
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            identity->label = repairedUTF8(value);
    }
    blkid_free_probe(probe);
    return identity;
}
#endif

}  // namespace

// With 1000 blocks of 4096 bytes, 300 free and 250 available, the total is 4096000, available
// 1024000 and used 700 * 4096 = 2867200.
VolumeSpace volumeSpaceOf(const struct statvfs& info) {
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    VolumeSpace space;
    space.totalBytes = product(info.f_blocks, unit);
    space.availableBytes = product(info.f_bavail, unit);
    // More free blocks than blocks would wrap the unsigned subtraction, so used then stays none.
    if (info.f_bfree <= info.f_blocks) space.usedBytes = product(info.f_blocks - info.f_bfree, unit);
    return space;
}

std::optional<VolumeSpace> StatvfsVolumeSpaceProbe::space(const std::string& mountPath) {
    struct statvfs info {};
    if (::statvfs(mountPath.c_str(), &info) != 0) return std::nullopt;
    return volumeSpaceOf(info);
}

BoundedVolumeSpaceProbe::BoundedVolumeSpaceProbe(std::shared_ptr<VolumeSpaceProbing> inner,
                                                 std::chrono::milliseconds wait)
    : inner_(std::move(inner)), wait_(wait) {}

bool BoundedVolumeSpaceProbe::isPending(const std::string& mountPath) const {
    std::lock_guard guard(shared_->lock);
    return shared_->pending.count(mountPath) != 0;
}

std::optional<VolumeSpace> BoundedVolumeSpaceProbe::space(const std::string& mountPath) {
    // Shared by the caller and the thread, so an answer that comes after the caller gave up is
    // still written to live memory.
    struct Answer {
        std::mutex lock;
        std::condition_variable ready;
        bool done = false;
        std::optional<VolumeSpace> space;
    };
    {
        std::lock_guard guard(shared_->lock);
        // A failed insert means an earlier call for this path is still running; the caller gets
        // none at once and no second thread starts.
        if (!shared_->pending.insert(mountPath).second) return std::nullopt;
    }
    auto answer = std::make_shared<Answer>();
    // Everything is captured by value, so the thread can finish after the probe itself is
    // destroyed.
    std::thread(withAlternateSignalStack([inner = inner_, shared = shared_, answer, mountPath] {
        auto space = inner->space(mountPath);
        {
            std::lock_guard guard(answer->lock);
            answer->space = std::move(space);
            answer->done = true;
        }
        answer->ready.notify_all();
        std::lock_guard guard(shared->lock);
        shared->pending.erase(mountPath);
    })).detach();

    std::unique_lock guard(answer->lock);
    // The `done` test covers an answer that arrived before the wait began, as well as spurious
    // wake-ups.
    if (!answer->ready.wait_for(guard, wait_, [&] { return answer->done; })) return std::nullopt;
    return answer->space;
}

LinuxVolumeIdentityProbe::LinuxVolumeIdentityProbe(std::string devRoot) : devRoot_(std::move(devRoot)) {}

VolumeIdentity LinuxVolumeIdentityProbe::identify(const MountEntry& mount) {
    {
        std::lock_guard guard(lock_);
        if (auto found = known_.find(keyOf(mount)); found != known_.end()) return found->second;
    }
    // Probed without the lock, as opening a device can be slow. Two callers may therefore probe
    // the same mount, and the later result is stored.
    auto identity = probe(mount);
    std::lock_guard guard(lock_);
    known_[keyOf(mount)] = identity;
    return identity;
}

LinuxVolumeIdentityProbe::MountKey LinuxVolumeIdentityProbe::keyOf(const MountEntry& mount) {
    return {mount.mountID, mount.major, mount.minor};
}

// An empty list forgets everything remembered.
void LinuxVolumeIdentityProbe::retainOnly(const std::vector<MountEntry>& mounts) {
    std::set<MountKey> current;
    for (const auto& mount : mounts) current.insert(keyOf(mount));
    std::lock_guard guard(lock_);
    std::erase_if(known_, [&](const auto& entry) { return current.count(entry.first) == 0; });
}

VolumeIdentity LinuxVolumeIdentityProbe::probe(const MountEntry& mount) const {
    if (mount.major == 0) return {};  // no block device behind it
#ifdef PELORIX_HAVE_BLKID
    // Only a source that is the mounted device itself is opened, never a path taken on trust.
    if (isDeviceNode(mount.source, mount.major, mount.minor)) {
        if (auto identity = probeSuperblock(mount.source)) return *identity;
    }
#endif
    // The two lookups are independent, so either value may be none.
    return {linkNameFor(devRoot_ + "/disk/by-uuid", mount), linkNameFor(devRoot_ + "/disk/by-label", mount)};
}

}  // namespace pelorix::platform

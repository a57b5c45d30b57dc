#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <map>
#include <tuple>
#include <vector>

#include "platform/readers/MountinfoParser.h"

struct statvfs;

namespace pelorix::platform {

// Capacity figures of a mounted file system, in bytes.
struct VolumeSpace {
    std::optional<std::uint64_t> totalBytes;
    std::optional<std::uint64_t> availableBytes;  // to an unprivileged user
    std::optional<std::uint64_t> usedBytes;

    friend bool operator==(const VolumeSpace&, const VolumeSpace&) = default;
};

class VolumeSpaceProbing {
public:
    virtual ~VolumeSpaceProbing() = default;
    // None when the file system cannot be asked.
    virtual std::optional<VolumeSpace> space(const std::string& mountPath) = 0;
};

// The figures df -B1 shows, from statvfs: total = f_blocks, available = f_bavail (to an
// unprivileged user), used = f_blocks - f_bfree, in units of f_frsize (f_bsize when that is 0).
// The blocks a file system keeps for root (f_bfree - f_bavail) are neither used nor available.
VolumeSpace volumeSpaceOf(const struct statvfs& info);

// statvfs on the mount path.
class StatvfsVolumeSpaceProbe final : public VolumeSpaceProbing {
public:
    std::optional<VolumeSpace> space(const std::string& mountPath) override;
};

// Asks another probe on a thread of its own and waits at most `wait` for the answer, so that
// a network share whose server went away cannot freeze the disk reader: the late answer is
// dropped, and until that call returns the path is not asked again (no pile of stuck
// threads); meanwhile it has no figures.
class BoundedVolumeSpaceProbe final : public VolumeSpaceProbing {
public:
    BoundedVolumeSpaceProbe(std::shared_ptr<VolumeSpaceProbing> inner, std::chrono::milliseconds wait);
    std::optional<VolumeSpace> space(const std::string& mountPath) override;
    bool isPending(const std::string& mountPath) const;

private:
    struct Shared {
        mutable std::mutex lock;
        std::set<std::string> pending;
    };
    std::shared_ptr<VolumeSpaceProbing> inner_;
    std::chrono::milliseconds wait_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

struct VolumeIdentity {
    std::optional<std::string> uuid;
    std::optional<std::string> label;

    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};

class VolumeIdentityProbing {
public:
    virtual ~VolumeIdentityProbing() = default;
    virtual VolumeIdentity identify(const MountEntry& mount) = 0;
    // Called after each read with the mounts it saw, so a probe that remembers answers can
    // forget mounts that are gone.
    virtual void retainOnly(const std::vector<MountEntry>& mounts) { (void)mounts; }
};

// The file system's UUID and label: from its superblock through libblkid where the build has
// it and the device can be opened, else from udev's /dev/disk/by-uuid and by-label links.
// A file system keeps both while it stays mounted, so answers are remembered per mount and
// forgotten for mounts that are gone (see `retainOnly`). A mount is known by its mount ID and
// device number together, since the kernel reuses mount IDs.
class LinuxVolumeIdentityProbe final : public VolumeIdentityProbing {
public:
    explicit LinuxVolumeIdentityProbe(std::string devRoot = "/dev");
    VolumeIdentity identify(const MountEntry& mount) override;
    void retainOnly(const std::vector<MountEntry>& mounts) override;

private:
    using MountKey = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>;
    static MountKey keyOf(const MountEntry& mount);
    VolumeIdentity probe(const MountEntry& mount) const;

    std::string devRoot_;
    std::mutex lock_;
    std::map<MountKey, VolumeIdentity> known_;
};

}  // namespace pelorix::platform

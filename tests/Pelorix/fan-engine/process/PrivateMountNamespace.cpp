#include "tests/Pelorix/fan-engine/process/PrivateMountNamespace.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace pelorix::testing {
namespace {

class PrivateMountNamespaceEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return;
        // A copied namespace still shares its mounts' propagation with the machine's; only once
        // every mount is private does nothing mounted here appear outside.
        isPrivate() = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    static bool& isPrivate() {
        static bool value = false;
        return value;
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PrivateMountNamespaceEnvironment);

}  // namespace

bool hasPrivateMountNamespace() {
    return PrivateMountNamespaceEnvironment::isPrivate();
}

PrivateMount::PrivateMount(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (!hasPrivateMountNamespace()) return;
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,uid=0,gid=0") == 0;
}

PrivateMount::~PrivateMount() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace pelorix::testing

#pragma once

#include <filesystem>

namespace pelorix::testing {

// Whether this test process runs in a mount namespace of its own, with nothing propagating back
// to the machine's. It moves there before the first test, while it is still single-threaded (the
// kernel refuses the move to a process with threads); only root can.
bool hasPrivateMountNamespace();

// An empty in-memory file system over a folder, owned by root and writable by nobody else, for as
// long as the object lives. Only in the private namespace: mounted() is false elsewhere.
class PrivateMount {
public:
    explicit PrivateMount(std::filesystem::path folder);
    ~PrivateMount();
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace pelorix::testing

#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pelorix::helper::testing {

// A folder that passes the helper's install checks: created under /run, whose folders belong to
// root and are writable by nobody else (unlike the shared temporary folder). Removed at the end.
class RootOwnedFolder {
public:
    RootOwnedFolder();
    ~RootOwnedFolder();
    RootOwnedFolder(const RootOwnedFolder&) = delete;
    RootOwnedFolder& operator=(const RootOwnedFolder&) = delete;

    bool usable() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // Copies a file in as name, owned by root, readable and executable by everyone.
    std::string install(const std::filesystem::path& source, const std::string& name) const;

private:
    std::filesystem::path path_;
};

// A program run as another user in its own process group, its standard output read line by
// line. The whole group is killed when the object goes.
class ClientProcess {
public:
    ClientProcess(uid_t user, const std::vector<std::string>& argv,
                  const std::vector<std::string>& extraEnvironment = {});
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // The next line without its newline; empty when the output ended or bound passed.
    std::string readLine(std::chrono::milliseconds bound);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
};

}  // namespace pelorix::helper::testing

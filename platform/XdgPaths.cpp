/*
 * Turns environment lookups into three absolute base folders, each chosen on its own. A lookup
 * passes through one filter that accepts absolute paths, and folders still missing are built from
 * a shared home folder. Because the lookup is a parameter, the same resolution runs on the process
 * environment or on a supplied one.
 */
#include "platform/XdgPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pelorix::platform {

namespace {

std::optional<std::filesystem::path> absoluteValue(const XdgPaths::EnvironmentLookup& environment,
                                                   std::string_view name) {
    auto value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path{*value};
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::filesystem::path homeFromPasswordDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no definite size, hence the fallback. The entry's strings live
    // in this buffer, so pw_dir must be copied into the returned path before it goes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0, but leaves found null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    // Without any home folder the files land under the root folder's hidden names rather than
    // the working directory, which may change between runs.
    return "/";
}

std::filesystem::path homeFolder(const XdgPaths::EnvironmentLookup& environment) {
    if (auto home = absoluteValue(environment, "HOME")) return *home;
    return homeFromPasswordDatabase();
}

}  // namespace

XdgPaths XdgPaths::resolve(const EnvironmentLookup& environment) {
    XdgPaths paths;
    auto config = absoluteValue(environment, "XDG_CONFIG_HOME");
    auto data = absoluteValue(environment, "XDG_DATA_HOME");
    auto state = absoluteValue(environment, "XDG_STATE_HOME");
    // The home folder is looked up once, and only when needed: with HOME=/home/a and just
    // XDG_CONFIG_HOME=/cfg set, data becomes /home/a/.local/share while config stays /cfg.
    if (!config || !data || !state) {
        auto home = homeFolder(environment);
        if (!config) config = home / ".config";
        if (!data) data = home / ".local" / "share";
        if (!state) state = home / ".local" / "state";
    }
    paths.configHome = *config;
    paths.dataHome = *data;
    paths.stateHome = *state;
    return paths;
}

XdgPaths XdgPaths::fromProcessEnvironment() {
    return resolve([](std::string_view name) -> std::optional<std::string> {
        // A string_view need not end in a null character, which getenv requires, so the name is
        // copied first.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace pelorix::platform

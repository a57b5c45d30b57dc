#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LoginItemService.h"

namespace pelorix::platform {

// The login item as an XDG autostart entry, "me.velkarin.Quarvel.desktop" in the user's autostart
// folder, which desktop sessions start at login. Enabled: the entry exists, names a program and
// is not Hidden=true; the file name is ours, so the entry is ours even when it runs the path of an
// older install. Not registered: no such entry. Not found: no entry, and the running executable's
// path cannot be read. Never requires approval.
class XdgAutostartLaunchAtLoginManager final : public LoginItemService {
public:
    // The running executable's absolute path, none when it cannot be read.
    using ExecutablePath = std::function<std::optional<std::filesystem::path>()>;

    explicit XdgAutostartLaunchAtLoginManager(std::filesystem::path autostartDirectory,
                                              ExecutablePath executablePath = runningExecutable);

    static std::optional<std::filesystem::path> runningExecutable();  // /proc/self/exe

    std::filesystem::path entryFile() const { return autostartDirectory_ / "me.velkarin.Quarvel.desktop"; }

    LoginItemStatus status() const override;
    // Writes the entry atomically, with Exec naming the running executable.
    std::optional<LoginItemError> registerItem() override;
    // Deletes the entry.
    std::optional<LoginItemError> unregisterItem() override;

    // The Exec value that runs `program` with no arguments: quoted and escaped as the desktop-entry
    // rules require; none for a path with control characters, which no Exec line can carry.
    static std::optional<std::string> execValue(const std::filesystem::path& program);
    // The program an Exec value runs (its first argument, unquoted and unescaped); none when the
    // value is malformed.
    static std::optional<std::string> programOfExecValue(std::string_view value);

private:
    std::filesystem::path autostartDirectory_;
    ExecutablePath executablePath_;
};

}  // namespace pelorix::platform

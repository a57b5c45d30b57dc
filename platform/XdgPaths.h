#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelorix::platform {

// The per-user folders of the XDG base-directory rules: where settings, application data and
// autostart entries live.
struct XdgPaths {
    std::filesystem::path configHome;   // $XDG_CONFIG_HOME, default ~/.config
    std::filesystem::path dataHome;     // $XDG_DATA_HOME, default ~/.local/share
    std::filesystem::path stateHome{};  // $XDG_STATE_HOME, default ~/.local/state

    // Where the program keeps its own data files (the Application Support directory).
    const std::filesystem::path& applicationSupportDirectory() const { return dataHome; }
    std::filesystem::path autostartDirectory() const { return configHome / "autostart"; }

    // Reads one environment variable; none when it is unset.
    using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

    // A relative or empty XDG value is ignored, as the rules require; the home folder comes from
    // $HOME, else from the password database.
    static XdgPaths resolve(const EnvironmentLookup& environment);
    static XdgPaths fromProcessEnvironment();
};

}  // namespace pelorix::platform

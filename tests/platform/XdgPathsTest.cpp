/*
 * Checks how XdgPaths::resolve turns environment variables into the configuration, data and state
 * folders. Tests pass the variables as a map through resolveWith, so the process's own environment
 * has no influence on the lookups.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/XdgPaths.h"

namespace pelorix::platform {
namespace {

// A name missing from the map reads as unset, while a name mapped to an empty string reads as set
// but empty, so both cases can be tested.
XdgPaths resolveWith(std::map<std::string, std::string> environment) {
    return XdgPaths::resolve([environment](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
}

TEST(XdgPaths, FoldersFollowTheBaseDirectoryRules) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string configHome;
        std::string dataHome;
    };
    const Case cases[] = {
        {{{"HOME", "/home/ada"}}, "/home/ada/.config", "/home/ada/.local/share"},
        {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}}, "/cfg", "/data"},
        // Relative and empty values are ignored.
        {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}},
         "/home/ada/.config",
         "/home/ada/.local/share"},
    };
    for (const auto& testCase : cases) {
        auto paths = resolveWith(testCase.environment);
        EXPECT_EQ(paths.configHome, testCase.configHome);
        EXPECT_EQ(paths.dataHome, testCase.dataHome);
        EXPECT_EQ(paths.applicationSupportDirectory(), testCase.dataHome);
        EXPECT_EQ(paths.autostartDirectory(), std::filesystem::path(testCase.configHome) / "autostart");
    }
}

// The folder belongs to whichever user runs the test, so only its shape is checked: an absolute
// path that ends in .config.
TEST(XdgPaths, WithoutHomeTheFolderComesFromThePasswordDatabase) {
    auto paths = resolveWith({});
    EXPECT_TRUE(paths.configHome.is_absolute());
    EXPECT_EQ(paths.configHome.filename(), ".config");
}

}  // namespace
}  // namespace pelorix::platform

namespace pelorix::platform {
namespace {

TEST(XdgPaths, StateFolderFollowsTheSameRules) {
    EXPECT_EQ(resolveWith({{"HOME", "/home/ada"}}).stateHome, "/home/ada/.local/state");
    EXPECT_EQ(resolveWith({{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "/state"}}).stateHome, "/state");
    // "state" is a relative path, so it is ignored and the default under HOME applies.
    EXPECT_EQ(resolveWith({{"HOME", "/home/ada"}, {"XDG_STATE_HOME", "state"}}).stateHome, "/home/ada/.local/state");
}

}  // namespace
}  // namespace pelorix::platform

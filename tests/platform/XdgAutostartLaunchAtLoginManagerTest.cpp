/*
 * Exercises the login-item manager on an autostart folder inside a temporary directory. Tests that
 * need a manager get one from managerFor, which fixes both the folder and the answer to "where is
 * this program", then change the entry file and read the outcome back through status(). Quoting
 * and the lookup of the running executable are static functions and are called without a manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/XdgAutostartLaunchAtLoginManager.h"
#include "tests/support/NotRegularFiles.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

using pelorix::testing::readText;
using pelorix::testing::TemporaryDirectory;
using pelorix::testing::writeText;

// The autostart folder is only named here, not created, so a test can start without an entry or
// put something else at that path first. The lambda holds its own copy of the string because the
// manager may call it after this function has returned. No value stands for a program that cannot
// find its own path.
XdgAutostartLaunchAtLoginManager managerFor(const TemporaryDirectory& folder, std::optional<std::string> executable) {
    return XdgAutostartLaunchAtLoginManager(folder / "autostart", [executable]() -> std::optional<std::filesystem::path> {
        if (!executable) return std::nullopt;
        return std::filesystem::path(*executable);
    });
}

TEST(XdgAutostart, RegisterWritesAnEntryThatRunsThisProgramAndUnregisterDeletesIt) {
    TemporaryDirectory folder;
    auto manager = managerFor(folder, "/opt/pelorix/bin/pelorix");
    EXPECT_EQ(manager.status(), LoginItemStatus::notRegistered);
    // registerItem() and unregisterItem() return an optional error, so false means success here.
    ASSERT_FALSE(manager.registerItem());
    EXPECT_EQ(manager.entryFile(), folder / "autostart" / "me.velkarin.Quarvel.desktop");
    auto entry = readText(manager.entryFile());
    // A search with rfind from position 0 can match only at the very start, so the group header
    // has to be the first line of the file.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The newlines on both sides pin the whole line: the path is quoted even though nothing in it
    // needs quoting.
    EXPECT_NE(entry.find("\nExec=\"/opt/pelorix/bin/pelorix\"\n"), std::string::npos);
    EXPECT_EQ(manager.status(), LoginItemStatus::enabled);

    ASSERT_FALSE(manager.unregisterItem());
    EXPECT_FALSE(std::filesystem::exists(manager.entryFile()));
    EXPECT_EQ(manager.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(manager.unregisterItem());  // already gone
}

// An entry counts as enabled when its [Desktop Entry] group has an Exec value that can be parsed
// and neither Hidden=true nor X-GNOME-Autostart-enabled=false. The program named in Exec need not
// be this one, as the /opt/old/pelorix case shows.
TEST(XdgAutostart, AnActiveEntryAtOurFileNameCountsAsEnabled) {
    TemporaryDirectory folder;
    auto manager = managerFor(folder, "/usr/bin/pelorix");
    struct Case {
        const char* name;
        std::string entry;
        LoginItemStatus expected;
    };
    const Case cases[] = {
        {"ours", "[Desktop Entry]\nExec=\"/usr/bin/pelorix\"\n", LoginItemStatus::enabled},
        {"ours unquoted", "[Desktop Entry]\nExec=/usr/bin/pelorix\n", LoginItemStatus::enabled},
        {"hidden", "[Desktop Entry]\nExec=/usr/bin/pelorix\nHidden=true\n", LoginItemStatus::notRegistered},
        {"hidden, with spaces round the key", "[Desktop Entry]\nExec=/usr/bin/pelorix\nHidden = true\n",
         LoginItemStatus::notRegistered},
        {"not hidden", "[Desktop Entry]\nExec=/usr/bin/pelorix\nHidden=false\n", LoginItemStatus::enabled},
        {"switched off in GNOME's startup settings",
         "[Desktop Entry]\nExec=/usr/bin/pelorix\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"switched on in GNOME's startup settings",
         "[Desktop Entry]\nExec=/usr/bin/pelorix\nX-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
        {"switched off in another group", "[Desktop Entry]\nExec=/usr/bin/pelorix\n[Desktop Action x]\nHidden=true\n",
         LoginItemStatus::enabled},
        {"an older install's path", "[Desktop Entry]\nExec=\"/opt/old/pelorix\"\n", LoginItemStatus::enabled},
        {"no Exec", "[Desktop Entry]\nName=Pelorix\n", LoginItemStatus::notRegistered},
        {"exec in another group", "[Desktop Action x]\nExec=/usr/bin/pelorix\n", LoginItemStatus::notRegistered},
        {"unterminated quote", "[Desktop Entry]\nExec=\"/usr/bin/pelorix\n", LoginItemStatus::notRegistered},
    };
    // One manager serves all the cases while the file changes under it, so status() has to read
    // the file afresh on each call.
    for (const auto& testCase : cases) {
        writeText(manager.entryFile(), testCase.entry);
        EXPECT_EQ(manager.status(), testCase.expected) << testCase.name;
    }
}

TEST(XdgAutostart, SomethingOtherThanAnEntryFileIsNotRegisteredAndLeftAsItIs) {
    for (const auto kind : pelorix::testing::allNotRegularFiles) {
        // A new folder for each kind, because the object placed at the entry's path stays there.
        TemporaryDirectory folder;
        auto manager = managerFor(folder, "/usr/bin/pelorix");
        pelorix::testing::placeNotRegularFile(manager.entryFile(), kind);
        EXPECT_EQ(manager.status(), LoginItemStatus::notRegistered) << describe(kind);
        EXPECT_TRUE(pelorix::testing::stillHolds(manager.entryFile(), kind)) << describe(kind);
    }
}

TEST(XdgAutostart, ExecQuotingRoundTripsAwkwardPaths) {
    // These hold a space, the percent sign that begins a field code in Exec, and the characters
    // that need a backslash inside double quotes.
    for (std::string path : {"/home/a b/pelorix", "/tmp/50%/pelorix", "/tmp/\"q\"/$HOME/`x`/back\\slash"}) {
        auto exec = XdgAutostartLaunchAtLoginManager::execValue(path);
        ASSERT_TRUE(exec) << path;
        EXPECT_EQ(XdgAutostartLaunchAtLoginManager::programOfExecValue(*exec), path) << *exec;
    }
    // A newline would end the Exec line early, so such a path gets no value at all.
    EXPECT_EQ(XdgAutostartLaunchAtLoginManager::execValue("/tmp/a\nb"), std::nullopt);
}

TEST(XdgAutostart, AnUnreadableExecutablePathIsNotFoundAndCannotRegister) {
    TemporaryDirectory folder;
    auto manager = managerFor(folder, std::nullopt);
    EXPECT_EQ(manager.status(), LoginItemStatus::notFound);
    auto error = manager.registerItem();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorNumber, ENOENT);
}

TEST(XdgAutostart, AFolderThatCannotBeCreatedFailsWithItsErrno) {
    TemporaryDirectory folder;
    // A regular file takes the folder's place, so nothing can be created beneath it and the system
    // answers ENOTDIR.
    writeText(folder / "autostart", "not a folder");
    auto manager = managerFor(folder, "/usr/bin/pelorix");
    auto error = manager.registerItem();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorNumber, ENOTDIR);
}

TEST(XdgAutostart, TheRunningExecutableIsReadable) {
    auto executable = XdgAutostartLaunchAtLoginManager::runningExecutable();
    ASSERT_TRUE(executable);
    // An entry is started from the login session, where a path relative to the present working
    // directory would mean nothing.
    EXPECT_TRUE(executable->is_absolute());
}

}  // namespace
}  // namespace pelorix::platform

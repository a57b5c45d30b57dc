/*
 * Exercises atomic replacement, bounded reading, folder creation, leftover cleanup and moving
 * files aside, against real files in a fresh temporary folder per case. Writing, syncing and
 * creating folders return an optional error, so an empty result is success. Reading and moving
 * aside return a variant of value or FileError, and the tests assert which alternative is held
 * before taking it out. Many cases also count or list the folder's entries, because a stray
 * temporary file would otherwise go unnoticed. Two separate cleanup functions,
 * removeLeftoverTemporaryFiles and removeAtomicWriteLeftovers, are held to the same temporary name
 * pattern.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "tests/support/NotRegularFiles.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

using pelorix::testing::NotRegularFile;
using pelorix::testing::readText;
using pelorix::testing::TemporaryDirectory;
using pelorix::testing::writeText;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFileBehind) {
    TemporaryDirectory folder;
    auto file = folder / "state.json";
    writeText(file, "old");
    ASSERT_FALSE(writeFileAtomically(file, "new content", 0600));
    EXPECT_EQ(readText(file), "new content");
    EXPECT_FALSE(synchronizeFile(file));
    // A default-constructed iterator is the end, and iteration includes dot files, so a hidden
    // temporary file would make this 2.
    auto entries = std::distance(std::filesystem::directory_iterator(folder.path()), {});
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
    TemporaryDirectory folder;
    auto file = folder / "state.json";
    writeText(file, "old");
    std::filesystem::create_directory(folder / "state.json.d");
    // Renaming a file over a folder fails after the temporary file was written.
    auto error = writeFileAtomically(folder / "state.json.d", "new", 0600);
    ASSERT_TRUE(error);
    // The rename operation shows that the write got as far as its last step, which is where a
    // temporary file could be left behind.
    EXPECT_EQ(error->operation, FileError::Operation::rename);
    EXPECT_EQ(error->errorNumber, EISDIR);
    EXPECT_EQ(readText(file), "old");
    // The two entries are state.json and the folder state.json.d; a third would be the temporary
    // file of the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST(AtomicFile, LeftoversOfAKilledWriteAreRemovedAndNothingElse) {
    TemporaryDirectory folder;
    auto file = folder / "State.json";
    writeText(file, "kept");
    // A temporary name is a dot, the target's full name, another dot and six letters or digits.
    for (auto name : {".State.json.a1B2c3", ".State.json.zzzzzz"}) writeText(folder / name, "torn");
    // Each name misses the pattern in one way: five characters at the end, another target's name,
    // no leading dot, seven characters at the end.
    for (auto name : {".State.json.short", ".Other.json.a1B2c3", "State.json.a1B2c3", ".State.json.a1B2c3d"}) {
        writeText(folder / name, "someone else's");
    }
    removeLeftoverTemporaryFiles(file);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.insert(entry.path().filename());
    // Directory order is unspecified, so the names are compared as a set.
    EXPECT_EQ(names, (std::set<std::string>{"State.json", ".State.json.short", ".Other.json.a1B2c3",
                                            "State.json.a1B2c3", ".State.json.a1B2c3d"}));
    EXPECT_EQ(readText(file), "kept");
}

TEST(AtomicFile, ReadingTellsAMissingFileFromAFailure) {
    TemporaryDirectory folder;
    auto missing = readRegularFileIfPresent(folder / "missing");
    // A missing file is a successful read holding an empty optional, not a FileError, so callers
    // can tell "nothing there yet" from "could not read".
    ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(missing));
    EXPECT_FALSE(std::get<std::optional<std::string>>(missing));

    auto folderRead = readRegularFileIfPresent(folder.path());
    ASSERT_TRUE(std::holds_alternative<FileError>(folderRead));
    EXPECT_EQ(std::get<FileError>(folderRead).errorNumber, EISDIR);
}

TEST(AtomicFile, OnlyARegularFileWithinTheSizeLimitIsRead) {
    struct Expected {
        FileError::Operation operation;
        int errorNumber;
        const char* description;
    };
    for (const auto kind : pelorix::testing::allNotRegularFiles) {
        TemporaryDirectory folder;
        const auto file = folder / "defaults.json";
        pelorix::testing::placeNotRegularFile(file, kind);
        // The lambda is called on the spot so that the expectation can be const. Folders and
        // oversized files have errors of their own; every other kind falls to the default and is
        // refused by the type check with EINVAL.
        const Expected expected = [kind]() -> Expected {
            switch (kind) {
                case NotRegularFile::folder:
                    return {FileError::Operation::checkType, EISDIR, "it is a folder, not a regular file"};
                case NotRegularFile::oversizedFile:
                    // An oversized file passes the type check and fails in the read step, and its
                    // text comes from the error number: EFBIG is 27 on Linux.
                    return {FileError::Operation::read, EFBIG, "File too large (errno 27)"};
                default: return {FileError::Operation::checkType, EINVAL, "not a regular file"};
            }
        }();
        // A FIFO without a writer would block the read here, a link to /dev/zero never end.
        const auto read = readRegularFileIfPresent(file);
        ASSERT_TRUE(std::holds_alternative<FileError>(read)) << describe(kind);
        const FileError& error = std::get<FileError>(read);
        EXPECT_EQ(error.operation, expected.operation) << describe(kind);
        EXPECT_EQ(error.errorNumber, expected.errorNumber) << describe(kind);
        // The message starts with "could not read" and the path whether the type check or the read
        // failed.
        EXPECT_EQ(error.description(), "could not read " + file.string() + ": " + expected.description);
        EXPECT_TRUE(pelorix::testing::stillHolds(file, kind)) << describe(kind) << " is left as it is";
    }
}

TEST(AtomicFile, ALinkToARegularFileAndAFileAtTheSizeLimitAreRead) {
    TemporaryDirectory folder;
    writeText(folder / "real.json", "{}");
    std::filesystem::create_symlink(folder / "real.json", folder / "linked.json");
    const auto linked = readRegularFileIfPresent(folder / "linked.json");
    ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(linked));
    EXPECT_EQ(std::get<std::optional<std::string>>(linked), "{}");

    const auto atLimit = folder / "large.json";
    writeText(atLimit, "");
    // Growing the empty file sets its size without writing that much data from the test.
    std::filesystem::resize_file(atLimit, maximumRegularFileSize);
    const auto read = readRegularFileIfPresent(atLimit);
    ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(read));
    EXPECT_EQ(std::get<std::optional<std::string>>(read)->size(), maximumRegularFileSize);

    // The limit is inclusive: exactly the maximum was read above, and one byte more is refused.
    std::filesystem::resize_file(atLimit, maximumRegularFileSize + 1);
    const auto over = readRegularFileIfPresent(atLimit);
    ASSERT_TRUE(std::holds_alternative<FileError>(over));
    EXPECT_EQ(std::get<FileError>(over).errorNumber, EFBIG);
}

TEST(AtomicFile, CreatesMissingFoldersPrivately) {
    TemporaryDirectory folder;
    auto nested = folder / "a" / "b";
    ASSERT_FALSE(createDirectories(nested, 0700));
    // The mask drops everything but the permission bits and set-id and sticky bits, so the
    // comparison is exact: 0700 and nothing for group or others.
    EXPECT_EQ(std::filesystem::status(nested).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(createDirectories(nested, 0700));  // an existing folder is fine
    writeText(folder / "file", "x");
    // A regular file stands where a parent folder is needed, which the system reports as ENOTDIR.
    auto error = createDirectories(folder / "file" / "below", 0700);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorNumber, ENOTDIR);
}

TEST(AtomicFile, LeftoversOfKilledWritesGoAndNothingElse) {
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    writeText(file, "{}");
    struct Entry {
        const char* name;
        bool removed;
    };
    // A name is removed when exactly six letters or digits follow the last dot: a8Fk2Q and 000000
    // qualify, while five or seven characters, or a hyphen among the six, do not.
    const Entry entries[] = {
        {".defaults.json.a8Fk2Q", true},         {".defaults.json.000000", true},
        {".defaults.json.a8Fk2", false},  // not the six characters of a temporary name
        {".defaults.json.a8Fk2Q7", false},       {".defaults.json.a8-k2Q", false},
        {"defaults.json.corrupt-a8Fk2Q", false},  // a damaged copy kept for the user
        {".other.json.a8Fk2Q", false},
    };
    for (const auto& entry : entries) writeText(folder / entry.name, "partial");
    // "Folder" and "Linked" are six letters each, so both names match the pattern and only the
    // entry's type can spare them.
    std::filesystem::create_directory(folder / ".defaults.json.Folder");
    std::filesystem::create_symlink(file, folder / ".defaults.json.Linked");

    // The count covers the two entries marked true; the matching folder and link are not included.
    EXPECT_EQ(removeAtomicWriteLeftovers(file), 2);
    for (const auto& entry : entries)
        EXPECT_EQ(!std::filesystem::exists(folder / entry.name), entry.removed) << entry.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".defaults.json.Folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".defaults.json.Linked"));
    EXPECT_EQ(readText(file), "{}");
    // A parent folder that does not exist counts as nothing to remove.
    EXPECT_EQ(removeAtomicWriteLeftovers(folder / "missing" / "defaults.json"), 0);
}

TEST(AtomicFile, EveryCopyMovedAsideKeepsANameOfItsOwn) {
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    std::vector<std::filesystem::path> copies;
    // Both rounds move the same path with the same suffix, so a fixed target name would let the
    // second copy replace the first.
    for (const char* text : {"first damage", "second damage"}) {
        writeText(file, text);
        auto moved = moveAsideUniquely(file, ".corrupt-");
        ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(moved));
        copies.push_back(std::get<std::filesystem::path>(moved));
        EXPECT_TRUE(copies.back().filename().string().starts_with("defaults.json.corrupt-"));
        EXPECT_EQ(readText(copies.back()), text);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_NE(copies[0], copies[1]);

    // Nothing to move: ENOENT, and no placeholder stays behind.
    auto gone = moveAsideUniquely(file, ".corrupt-");
    ASSERT_TRUE(std::holds_alternative<FileError>(gone));
    EXPECT_EQ(std::get<FileError>(gone).errorNumber, ENOENT);
    // The two entries are the copies from the loop, since the original path was moved away each
    // time.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

}  // namespace
}  // namespace pelorix::platform

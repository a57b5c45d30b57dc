/*
 * Exercises settings storage at three levels: typed reads and pending saves with persist()
 * overridden, retries timed by a ManualMainQueue, and FileUserDefaults against real files in
 * temporary folders. set() returns the error of its save, so an empty result, checked with
 * ASSERT_FALSE, means that it worked. An accepted change whose save fails stays in memory and
 * pending until a later save, a retry or the end of the object writes it. Several file tests build
 * a second FileUserDefaults on the same path to read what is really on disk.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ManualMainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsSaveRetry.h"
#include "tests/support/NotRegularFiles.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

using pelorix::testing::readText;
using pelorix::testing::TemporaryDirectory;
using pelorix::testing::writeText;

TEST(UserDefaults, EachKindReadsOnlyAsItself) {
    InMemoryUserDefaults defaults;
    (void)defaults.set("flag", true);
    (void)defaults.set("count", std::int64_t{3});
    (void)defaults.set("ratio", 0.5);
    (void)defaults.set("word", std::string("all"));
    (void)defaults.set("words", std::vector<std::string>{"a", "b"});
    (void)defaults.setData("bytes", std::string("\x00\x01", 2));

    EXPECT_EQ(defaults.boolValue("flag"), true);
    EXPECT_EQ(defaults.integerValue("count"), 3);
    EXPECT_EQ(defaults.doubleValue("ratio"), 0.5);
    EXPECT_EQ(defaults.stringValue("word"), "all");
    EXPECT_EQ(defaults.stringArrayValue("words"), (std::vector<std::string>{"a", "b"}));
    // The length of 2 is given because the data starts with a NUL byte, at which a plain C string
    // would end.
    EXPECT_EQ(defaults.dataValue("bytes"), std::string("\x00\x01", 2));

    // A value of another kind reads as missing and is not converted: 0.5 does not become an
    // integer, nor a bool a string.
    EXPECT_EQ(defaults.boolValue("word"), std::nullopt);
    EXPECT_EQ(defaults.stringValue("flag"), std::nullopt);
    EXPECT_EQ(defaults.integerValue("ratio"), std::nullopt);
    EXPECT_EQ(defaults.dataValue("word"), std::nullopt);
    EXPECT_EQ(defaults.stringValue("missing"), std::nullopt);
}

TEST(UserDefaults, RegisteredDefaultsAnswerOnlyForMissingKeys) {
    InMemoryUserDefaults defaults;
    defaults.registerDefaults({{"showsTomorrowEvents", true}, {"mode", std::string("firstTwo")}});
    (void)defaults.set("mode", std::string("all"));
    EXPECT_EQ(defaults.boolValue("showsTomorrowEvents"), true);
    EXPECT_EQ(defaults.stringValue("mode"), "all");
    (void)defaults.remove("mode");
    // Removing the stored value uncovers the registered one, which set() had hidden but not
    // replaced.
    EXPECT_EQ(defaults.stringValue("mode"), "firstTwo");
}

// Counts saves, to show that keys changed together cost one write of the file.
class CountingUserDefaults final : public UserDefaults {
public:
    int saves = 0;

protected:
    // An empty result tells the base class that the save worked.
    std::optional<UserDefaultsError> persist(const UserDefaultsValues&) override {
        ++saves;
        return std::nullopt;
    }
};

TEST(UserDefaults, KeysSetTogetherAreSavedOnce) {
    CountingUserDefaults defaults;
    (void)defaults.set("kept", std::string("old"));
    (void)defaults.set(UserDefaultsValues{{"kept", std::string("new")}, {"flag", true}});
    // One save for the first set() and one for the second, though that one changes two keys.
    EXPECT_EQ(defaults.saves, 2);
    EXPECT_EQ(defaults.stringValue("kept"), "new");
    EXPECT_EQ(defaults.boolValue("flag"), true);
}

// A domain whose saves fail while its disk is full, counting every attempt.
class DiskBoundUserDefaults final : public UserDefaults {
public:
    bool diskFull = false;
    int attempts = 0;
    // The values of the last save that worked; a failed one leaves them as they were.
    UserDefaultsValues onDisk;

protected:
    std::optional<UserDefaultsError> persist(const UserDefaultsValues& values) override {
        ++attempts;
        if (diskFull) return UserDefaultsError{.kind = UserDefaultsError::Kind::writeFailed, .file = {}, .key = {}};
        onDisk = values;
        return std::nullopt;
    }
};

// Follows the attempts count: set() with a full disk makes it 1, the failed savePending() 2 and
// the one that works 3; calls with nothing pending add none.
TEST(UserDefaults, AFailedSaveStaysPendingUntilASaveWorks) {
    DiskBoundUserDefaults defaults;
    int failuresHeard = 0;
    defaults.setSaveFailureListener([&] { ++failuresHeard; });
    EXPECT_FALSE(defaults.savePending()) << "nothing pending, nothing written";
    EXPECT_EQ(defaults.attempts, 0);

    defaults.diskFull = true;
    EXPECT_TRUE(defaults.set("wifiDetailsEnabled", true));
    EXPECT_TRUE(defaults.hasPendingSave());
    EXPECT_TRUE(defaults.savePending());
    EXPECT_EQ(failuresHeard, 2);

    defaults.diskFull = false;
    EXPECT_FALSE(defaults.savePending());
    EXPECT_FALSE(defaults.hasPendingSave());
    EXPECT_EQ(defaults.onDisk, (UserDefaultsValues{{"wifiDetailsEnabled", true}}));
    EXPECT_FALSE(defaults.savePending());
    EXPECT_EQ(defaults.attempts, 3) << "a save that worked leaves nothing to try again";

    defaults.diskFull = true;
    (void)defaults.set("wifiDetailsEnabled", false);
    defaults.diskFull = false;
    EXPECT_FALSE(defaults.set("showsTomorrowEvents", true)) << "the next change saves the pending one with it";
    EXPECT_FALSE(defaults.hasPendingSave());
    // persist() gets the whole set of values, not just the changed key, so the earlier change
    // reaches the disk along with this one.
    EXPECT_EQ(defaults.onDisk, (UserDefaultsValues{{"showsTomorrowEvents", true}, {"wifiDetailsEnabled", false}}));
}

TEST(UserDefaultsSaveRetry, TriesAFailedSaveAgainAfterABackOffUntilItWorks) {
    using namespace std::chrono_literals;
    ManualMainQueue queue;
    auto defaults = std::make_shared<DiskBoundUserDefaults>();
    UserDefaultsSaveRetry retry(queue, defaults);

    defaults->diskFull = true;
    (void)defaults->set("wifiDetailsEnabled", true);
    (void)defaults->set("showsTomorrowEvents", false);
    // Each set() tries one save of its own; these two fail at time 0 and share the retry due at 2
    // s.
    EXPECT_EQ(defaults->attempts, 2);
    queue.advance(1999ms);
    EXPECT_EQ(defaults->attempts, 2) << "not before the back-off";
    queue.advance(1ms);
    EXPECT_EQ(defaults->attempts, 3) << "one retry for both failed changes";
    queue.advance(3999ms);
    EXPECT_EQ(defaults->attempts, 3) << "the back-off doubles";
    queue.advance(1ms);
    EXPECT_EQ(defaults->attempts, 4);

    defaults->diskFull = false;
    // The waits are 2 s, 4 s and 8 s, so the retries fall 2 s, 6 s and 14 s after the first
    // failure.
    queue.advance(8s);
    EXPECT_EQ(defaults->attempts, 5);
    EXPECT_FALSE(defaults->hasPendingSave());
    EXPECT_EQ(defaults->onDisk.size(), 2u);
    queue.advance(10min);
    EXPECT_EQ(defaults->attempts, 5) << "nothing more once saved";

    defaults->diskFull = true;
    (void)defaults->set("wifiDetailsEnabled", false);
    queue.advance(2s);
    // Five earlier attempts, the failed set() and one retry 2 s later make 7. Had the wait not
    // gone back to 2 s, the count would still be 6.
    EXPECT_EQ(defaults->attempts, 7) << "a new failure starts from the first back-off again";
}

// The settings file's folder on a disk that takes no more bytes: the file size limit makes every
// write past 16 bytes fail (EFBIG), as a full disk fails it (ENOSPC), with no mount needed.
class FullDisk {
public:
    // Writing past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead. The signal must therefore be ignored before the
    // limit goes down.
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        ignoredSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        // Only the soft limit changes: a process without privileges may raise it again up to the
        // hard limit, but could not raise a lowered hard limit. The limit holds for the whole
        // process, so other files written meanwhile are cut short as well.
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // free() may have run already; freed_ makes the second call do nothing.
    ~FullDisk() { free(); }
    void free() {
        if (freed_) return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, ignoredSignal_);
        freed_ = true;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    sighandler_t ignoredSignal_ = SIG_DFL;
    bool freed_ = false;
};

TEST(FileUserDefaults, AChangeMadeWhileTheDiskIsFullIsOnDiskAfterQuitOnceThereIsRoomAgain) {
    TemporaryDirectory folder;
    const auto file = folder / "defaults.json";
    // Writes a good first file before the limit is set; its text must survive the failed save.
    ASSERT_FALSE(FileUserDefaults(file).set("showsTomorrowEvents", true));
    const auto before = readText(file);
    std::vector<std::string> log;
    {
        // Declared before disk, so it is destroyed after it: the save made when this object ends
        // must find the limit lifted. The call to free() below also sees to that.
        FileUserDefaults defaults(file, [&log](std::string_view line) { log.emplace_back(line); });
        FullDisk disk;
        const auto error = defaults.set("wifiDetailsEnabled", true);
        ASSERT_TRUE(error) << "a save on a full disk is no success";
        EXPECT_EQ(error->file.errorNumber, EFBIG);
        EXPECT_TRUE(defaults.hasPendingSave());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("settings not saved"), std::string::npos) << log[0];
        EXPECT_EQ(readText(file), before) << "the old file stays whole";
        disk.free();
        // Quit: the domain goes.
    }
    // The save at the end of the object worked, so it added no second message.
    EXPECT_EQ(log.size(), 1u);
    FileUserDefaults reread(file);
    EXPECT_EQ(reread.boolValue("wifiDetailsEnabled"), true);
    EXPECT_EQ(reread.boolValue("showsTomorrowEvents"), true);
}

TEST(FileUserDefaults, EveryKindSurvivesARestart) {
    TemporaryDirectory folder;
    auto file = FileUserDefaults::defaultFile(folder.path());
    {
        FileUserDefaults defaults(file);
        ASSERT_FALSE(defaults.set("flag", false));
        ASSERT_FALSE(defaults.set("count", std::int64_t{-7}));
        // A double with no fraction: were it written as 2, JSON would read it back as an integer.
        ASSERT_FALSE(defaults.set("whole", 2.0));
        ASSERT_FALSE(defaults.set("word", std::string("beta")));
        ASSERT_FALSE(defaults.set("empty", std::vector<std::string>{}));
        // Six bytes that do not fit plainly into JSON text, among them an invalid UTF-8 byte, a
        // NUL and quotes. The length is given because of the NUL.
        ASSERT_FALSE(defaults.setData("bytes", std::string("\xFF\0{\"x\"", 6)));
        ASSERT_FALSE(defaults.setData("nothing", ""));
    }
    EXPECT_EQ(file, folder / "me.velkarin.Quarvel" / "defaults.json");
    // The file can be read and written by its owner alone, mode 0600.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    FileUserDefaults reloaded(file);
    EXPECT_TRUE(reloaded.loadProblems().empty());
    EXPECT_EQ(reloaded.boolValue("flag"), false);
    EXPECT_EQ(reloaded.integerValue("count"), -7);
    EXPECT_EQ(reloaded.doubleValue("whole"), 2.0);
    EXPECT_EQ(reloaded.stringValue("word"), "beta");
    EXPECT_EQ(reloaded.stringArrayValue("empty"), std::vector<std::string>{});
    EXPECT_EQ(reloaded.dataValue("bytes"), std::string("\xFF\0{\"x\"", 6));
    // Empty data is a value of its own and differs from a missing key, which reads as nullopt.
    EXPECT_EQ(reloaded.dataValue("nothing"), "");
}

TEST(FileUserDefaults, AHandEditedFileKeepsItsGoodKeysAndItsBadOnesUntouched) {
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    writeText(file, R"({"good": true, "odd": {"nested": 1}, "mixed": ["a", 1], "nothing": null,
                        "badData": {"$data": "%%%"}, "word": "text"})");
    std::vector<std::string> reports;
    FileUserDefaults defaults(file, [&](std::string_view message) { reports.emplace_back(message); });

    EXPECT_EQ(defaults.boolValue("good"), true);
    EXPECT_EQ(defaults.stringValue("word"), "text");
    EXPECT_FALSE(defaults.contains("odd"));
    EXPECT_FALSE(defaults.contains("badData"));
    // The four are odd, mixed, nothing and badData: an object, an array that is not all strings, a
    // null, and a $data text that does not decode.
    EXPECT_EQ(defaults.loadProblems().size(), 4u);
    EXPECT_EQ(reports.size(), 4u);

    ASSERT_FALSE(defaults.set("word", std::string("graph")));
    // Setting a key that could not be read replaces the kept original for that key alone.
    ASSERT_FALSE(defaults.set("mixed", std::string("fixed by the program")));
    auto saved = nlohmann::json::parse(readText(file));
    EXPECT_EQ(saved["odd"], nlohmann::json({{"nested", 1}}));
    EXPECT_TRUE(saved["nothing"].is_null());
    EXPECT_EQ(saved["mixed"], "fixed by the program");
    EXPECT_EQ(saved["good"], true);
    EXPECT_EQ(saved["word"], "graph");
}

TEST(FileUserDefaults, AnUnparseableFileIsKeptAsideBeforeTheFirstSave) {
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    // Cut off in the middle of a value, so this entry is not recovered and the key reads as
    // missing below.
    const std::string damaged = "{\"showsTomorrowEvents\": fal";
    writeText(file, damaged);
    FileUserDefaults defaults(file);
    ASSERT_EQ(defaults.loadProblems().size(), 1u);
    EXPECT_EQ(defaults.loadProblems()[0].kind, UserDefaultsLoadProblem::Kind::unparseableFile);
    EXPECT_EQ(defaults.boolValue("showsTomorrowEvents"), std::nullopt);
    EXPECT_EQ(readText(file), damaged);  // reading alone changes nothing

    ASSERT_FALSE(defaults.set("wifiDetailsEnabled", true));
    EXPECT_EQ(readText(defaults.setAsideFile()), damaged);
    EXPECT_EQ(FileUserDefaults(file).boolValue("wifiDetailsEnabled"), true);
}

TEST(FileUserDefaults, ADamagedFileKeepsTheEntriesBeforeTheDamageAndEveryDamagedCopy) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kept;  // keys whose values survive, each set to true
    };
    // An entry is kept once its value is complete: in the third text b survives because the stray
    // bracket comes after it, while in the second the unfinished array takes b with it.
    const Case cases[] = {
        {"one character missing at the end", R"({"a": true, "b": true, "c": true)", {"a", "b", "c"}},
        {"cut inside the last value", R"({"a": true, "b": ["x", "y)", {"a"}},
        {"garbage after a complete entry", R"({"a": true, "b": true ]})", {"a", "b"}},
        {"damage before any entry", R"({ oops "a": true})", {}},
        {"trailing text after the object", R"({"a": true} trailing)", {"a"}},
    };
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    std::vector<std::filesystem::path> copies;
    for (const auto& testCase : cases) {
        // Each round puts the next damaged text at the same path, so the set-aside name has to be
        // a new one each time.
        writeText(file, testCase.text);
        FileUserDefaults defaults(file);
        ASSERT_EQ(defaults.loadProblems().size(), 1u) << testCase.name;
        EXPECT_EQ(defaults.loadProblems()[0].kind, UserDefaultsLoadProblem::Kind::unparseableFile) << testCase.name;
        std::vector<std::string> kept;
        for (const auto& [key, value] : defaults.storedValues()) kept.push_back(key);
        EXPECT_EQ(kept, testCase.kept) << testCase.name;

        // Any change will do here; it forces the save that sets the damaged file aside.
        ASSERT_FALSE(defaults.set("z", true)) << testCase.name;
        EXPECT_EQ(readText(defaults.setAsideFile()), testCase.text) << testCase.name;
        copies.push_back(defaults.setAsideFile());
        FileUserDefaults reloaded(file);
        EXPECT_TRUE(reloaded.loadProblems().empty()) << testCase.name;
        for (const auto& key : testCase.kept) EXPECT_EQ(reloaded.boolValue(key), true) << testCase.name << key;
    }
    // No copy replaced an earlier one.
    for (std::size_t index = 0; index < copies.size(); ++index) {
        // Compared after the loop, when a later round would already have overwritten a reused
        // name.
        EXPECT_EQ(readText(copies[index]), cases[index].text);
    }
}

TEST(FileUserDefaults, AValueNestedDeeperThanAnySettingIsDroppedAndNeverWritten) {
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    // 200 KB of one array in another, as a damaged or hostile file may hold.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The deep value sits between good keys, so the test shows that reading goes on after it.
    const std::string text =
        R"({"before": "kept", "deep": )" + deep + R"(, "odd": {"nested": [1, {"two": 2}]}, "after": true})";
    writeText(file, text);
    std::vector<std::string> reports;
    FileUserDefaults defaults(file, [&](std::string_view message) { reports.emplace_back(message); });

    EXPECT_EQ(defaults.stringValue("before"), "kept");
    EXPECT_EQ(defaults.boolValue("after"), true);
    EXPECT_FALSE(defaults.contains("deep"));
    ASSERT_EQ(defaults.loadProblems().size(), 2u);
    EXPECT_EQ(defaults.loadProblems()[0].kind, UserDefaultsLoadProblem::Kind::tooDeepValue);
    EXPECT_EQ(defaults.loadProblems()[0].key, "deep");
    EXPECT_EQ(defaults.loadProblems()[1].key, "odd");  // unusable but shallow: written back as it was
    EXPECT_EQ(reports.size(), 2u);

    ASSERT_FALSE(defaults.set("after", false));
    // The new file lacks the dropped value, so the original text has to remain whole in the
    // set-aside file.
    EXPECT_EQ(readText(defaults.setAsideFile()), text);
    auto saved = nlohmann::json::parse(readText(file));
    EXPECT_FALSE(saved.contains("deep"));
    EXPECT_EQ(saved["odd"], nlohmann::json::parse(R"({"nested": [1, {"two": 2}]})"));
    EXPECT_EQ(saved["before"], "kept");
    EXPECT_EQ(saved["after"], false);
}

TEST(FileUserDefaults, TextThatIsNotUTF8IsRefusedAndChangesNothing) {
    TemporaryDirectory folder;
    auto file = folder / "defaults.json";
    FileUserDefaults defaults(file);
    ASSERT_FALSE(defaults.set("word", std::string("fine")));
    const std::string before = readText(file);

    struct Case {
        const char* name;
        std::string key;
        UserDefaultsValue value;
    };
    // 0xC3 opens a two-byte sequence but 0x28 does not continue it, 0xFF never occurs in UTF-8,
    // and 0xE2 0x82 lacks its third byte.
    const Case cases[] = {
        {"value", "word", std::string("bad \xC3\x28 byte")},
        {"array element", "words", std::vector<std::string>{"ok", "\xFF"}},
        {"key", "bad\xE2\x82key", true},
    };
    for (const auto& testCase : cases) {
        auto error = defaults.set(testCase.key, testCase.value);
        ASSERT_TRUE(error) << testCase.name;
        EXPECT_EQ(error->kind, UserDefaultsError::Kind::notUTF8) << testCase.name;
        EXPECT_NE(error->description().find("not UTF-8"), std::string::npos) << testCase.name;
        // One bad entry refuses the whole group, so "other" must not get in either.
        auto together = defaults.set(UserDefaultsValues{{"other", true}, {testCase.key, testCase.value}});
        ASSERT_TRUE(together) << testCase.name;
    }
    EXPECT_EQ(defaults.stringValue("word"), "fine");
    EXPECT_FALSE(defaults.contains("other"));
    EXPECT_EQ(readText(file), before);
    // Binary data is stored as bytes, so any byte is fine there.
    EXPECT_FALSE(defaults.setData("bytes", "\xFF\xFE"));
    // A refused change leaves nothing behind that would block later saves.
    EXPECT_FALSE(defaults.set("word", std::string("still saved")));
    EXPECT_EQ(FileUserDefaults(file).stringValue("word"), "still saved");
}

TEST(FileUserDefaults, AnUnwritableFolderFailsWithErrnoAndLosesNothingInMemory) {
    TemporaryDirectory folder;
    writeText(folder / "occupied", "a file where the folder should be");
    FileUserDefaults defaults(folder / "occupied" / "defaults.json");

    auto error = defaults.set("fanControlEnabled", true);
    ASSERT_TRUE(error);
    // The parent path is a regular file, so the failure comes while creating the folder, before a
    // settings file could be written.
    EXPECT_EQ(error->file.errorNumber, ENOTDIR);
    EXPECT_EQ(error->file.operation, FileError::Operation::createDirectory);
    EXPECT_NE(error->description().find("settings not saved"), std::string::npos);
    // Unlike text that is not UTF-8, a change that fails only on disk stays readable in memory.
    EXPECT_EQ(defaults.boolValue("fanControlEnabled"), true);
}

TEST(FileUserDefaults, SomethingOtherThanASettingsFileIsReportedLeftAsItIsAndKeptAsideAtTheFirstSave) {
    using pelorix::testing::NotRegularFile;
    for (const auto kind : pelorix::testing::allNotRegularFiles) {
        TemporaryDirectory folder;
        const auto file = folder / "defaults.json";
        pelorix::testing::placeNotRegularFile(file, kind);
        std::vector<std::string> log;
        FileUserDefaults defaults(file, [&log](std::string_view line) { log.emplace_back(line); });

        ASSERT_EQ(defaults.loadProblems().size(), 1u) << describe(kind);
        EXPECT_EQ(defaults.loadProblems()[0].kind, UserDefaultsLoadProblem::Kind::unreadableFile);
        ASSERT_EQ(log.size(), 1u) << describe(kind);
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // message begins with this text.
        EXPECT_EQ(log[0].rfind("settings file unreadable, defaults in use: could not read " + file.string() + ": ", 0),
                  0u)
            << log[0];
        EXPECT_EQ(defaults.boolValue("showsTomorrowEvents"), std::nullopt) << describe(kind);
        EXPECT_TRUE(pelorix::testing::stillHolds(file, kind)) << describe(kind) << " is left as it is";

        // The first save keeps the odd thing beside the new file, as it does a damaged file; a
        // folder cannot be moved over the placeholder, so that save fails and keeps the value.
        const auto saved = defaults.set("wifiDetailsEnabled", true);
        EXPECT_EQ(defaults.boolValue("wifiDetailsEnabled"), true);
        if (kind == NotRegularFile::folder) {
            ASSERT_TRUE(saved);
            EXPECT_TRUE(pelorix::testing::stillHolds(file, kind));
            // The remaining checks do not apply to a folder, since nothing was set aside or
            // written.
            continue;
        }
        ASSERT_FALSE(saved) << describe(kind);
        EXPECT_TRUE(pelorix::testing::stillHolds(defaults.setAsideFile(), kind)) << describe(kind);
        // A fresh object reads from the path itself, which shows that a new settings file took the
        // place of the odd thing.
        EXPECT_EQ(FileUserDefaults(file).boolValue("wifiDetailsEnabled"), true) << describe(kind);
    }
}

}  // namespace
}  // namespace pelorix::platform

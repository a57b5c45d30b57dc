/*
 * Checks how the fan control record is saved to and loaded from a JSON file, and from the defaults
 * when no file is configured. Most tests build a fixture over a temporary folder, prepare the file
 * or replace one file operation, and then go through AppPreferences. A save returns an optional
 * error, so an empty result means success, while a load returns either a record or an error. A
 * save checks the record before writing, flushes it and reads it back, and a failure in any of
 * these reaches the caller. A load that fails leaves what it found on disk untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"
#include "tests/support/NotRegularFiles.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using testing::readText;
using testing::TemporaryDirectory;
using testing::writeText;

// Differs from the empty record in both preset and modes, so a round trip that lost either of them
// would be noticed.
FanControlRecord customRecord() {
    FanControlRecord record;
    record.preset = CoolingPreset::custom;
    record.customModes = std::map<std::string, FanControlMode>{{"smc:F0", FanControlMode::manual}};
    return record;
}

// Preferences whose record lives in <folder>/Pelorix/FanControlState.json.
struct StateFileFixture {
    // Accepts replacement file operations so that a test can make a single step, such as the read
    // or the flush, misbehave while the others stay real.
    explicit StateFileFixture(UserDefaultsAppPreferencesStore::FileAccess access =
                                  UserDefaultsAppPreferencesStore::FileAccess::system())
        : file(UserDefaultsAppPreferencesStore::fanControlRecordFile(folder.path())),
          store(std::make_shared<UserDefaultsAppPreferencesStore>(std::make_shared<platform::InMemoryUserDefaults>(),
                                                                  file, std::move(access))),
          preferences(store, std::make_shared<LoginItemLaunchAtLoginManager>(
                                 std::make_shared<testing::FakeLoginItemService>())) {}

    // The order of these members matters, because C++ initializes them as declared: the file path
    // is computed from the folder, the store needs the path and the preferences need the store.
    // Destruction runs in reverse, so the folder goes last, after everything that uses it.
    TemporaryDirectory folder;
    std::filesystem::path file;
    std::shared_ptr<UserDefaultsAppPreferencesStore> store;
    AppPreferences preferences;
};

// A missing file is the normal first start and not an error, so the load gives an empty record.
TEST(FanControlStateFile, NoFileYetLoadsTheEmptyRecord) {
    StateFileFixture fixture;
    auto loaded = fixture.preferences.loadFanControlRecord();
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(loaded));
    EXPECT_EQ(std::get<FanControlRecord>(loaded), FanControlRecord::empty());
}

TEST(FanControlStateFile, SavingCreatesAPrivateFolderAndRoundTrips) {
    StateFileFixture fixture;
    EXPECT_EQ(fixture.file, fixture.folder / "Pelorix" / "FanControlState.json");
    // The Pelorix folder does not exist yet, so the save has to create it.
    ASSERT_FALSE(fixture.preferences.saveFanControlRecord(customRecord()));
    // Masking with perms::all leaves just the permission bits, which must be 0700: full access for
    // the owner and none for others.
    EXPECT_EQ(std::filesystem::status(fixture.file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    auto loaded = fixture.preferences.loadFanControlRecord();
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(loaded));
    EXPECT_EQ(std::get<FanControlRecord>(loaded), customRecord());
}

// Separates two kinds of failure. Text that cannot be decoded keeps a decoding error as its cause,
// while a document that can be read but breaks a rule of the record counts as storage failed.
TEST(FanControlStateFile, BadFilesFailClearlyAndAreKept) {
    struct Case {
        const char* name;
        std::string contents;
        bool storageFailed;  // else a decoding error
    };
    // The first text is cut off in the middle of an object. The other two are complete JSON, but
    // version 2 and a stored "automatic" preset are not accepted.
    const Case cases[] = {
        {"corrupt", "{\"version\": 1, \"curves\": {", false},
        {"wrong version", R"({"version":2,"curves":{},"unfinishedFanIDs":[]})", true},
        {"automatic preset", R"({"version":1,"curves":{},"unfinishedFanIDs":[],"preset":"automatic"})", true},
    };
    for (const auto& testCase : cases) {
        StateFileFixture fixture;
        writeText(fixture.file, testCase.contents);
        auto loaded = fixture.preferences.loadFanControlRecord();
        ASSERT_TRUE(std::holds_alternative<FanControlStorageError>(loaded)) << testCase.name;
        const auto& error = std::get<FanControlStorageError>(loaded);
        EXPECT_EQ(error.isStorageFailed(), testCase.storageFailed) << testCase.name;
        EXPECT_EQ(std::holds_alternative<FanControlRecordDecodingError>(error.cause), !testCase.storageFailed);
        EXPECT_FALSE(error.description().empty());
        // The bad file must survive the load byte for byte, so its contents are not lost by
        // replacing them with an empty record.
        EXPECT_EQ(readText(fixture.file), testCase.contents) << testCase.name;
    }
}

// Puts each kind of non-regular file at the record's path. The load must report a file error that
// names the path, and must neither replace nor remove what is there.
TEST(FanControlStateFile, SomethingOtherThanARecordFileFailsTheLoadAndIsLeftAsItIs) {
    for (const auto kind : testing::allNotRegularFiles) {
        StateFileFixture fixture;
        testing::placeNotRegularFile(fixture.file, kind);
        auto loaded = fixture.preferences.loadFanControlRecord();
        ASSERT_TRUE(std::holds_alternative<FanControlStorageError>(loaded)) << describe(kind);
        const auto& error = std::get<FanControlStorageError>(loaded);
        EXPECT_TRUE(std::holds_alternative<platform::FileError>(error.cause)) << describe(kind);
        EXPECT_NE(error.description().find(fixture.file.string()), std::string::npos) << error.description();
        EXPECT_TRUE(testing::stillHolds(fixture.file, kind)) << describe(kind);
    }
}

TEST(FanControlStateFile, AnInvalidRecordIsNeverWritten) {
    StateFileFixture fixture;
    ASSERT_FALSE(fixture.preferences.saveFanControlRecord(customRecord()));
    // Taken after a good save, so the comparison shows that the rejected record did not even
    // shorten or touch the existing file.
    auto before = readText(fixture.file);
    FanControlRecord invalid;
    invalid.version = 2;
    auto error = fixture.preferences.saveFanControlRecord(invalid);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isStorageFailed());
    EXPECT_EQ(readText(fixture.file), before);
}

TEST(FanControlStateFile, AnUnwritableFolderFailsWithErrnoAndKeepsNothingHalfWritten) {
    StateFileFixture fixture;
    // A plain file takes the folder's name, so creating anything below that path fails with
    // ENOTDIR. The test also checks that this file is not removed to make room.
    writeText(fixture.folder / "Pelorix", "a file where the folder belongs");
    auto error = fixture.preferences.saveFanControlRecord(customRecord());
    ASSERT_TRUE(error);
    const auto* fileError = std::get_if<platform::FileError>(&error->cause);
    ASSERT_TRUE(fileError);
    EXPECT_EQ(fileError->errorNumber, ENOTDIR);
    EXPECT_EQ(readText(fixture.folder / "Pelorix"), "a file where the folder belongs");
}

TEST(FanControlStateFile, AReadBackThatDiffersIsStorageFailed) {
    auto access = UserDefaultsAppPreferencesStore::FileAccess::system();
    // Keeps the real read before the member is replaced, so the new function can still call it and
    // not itself.
    auto realRead = access.read;
    // Someone replaces the file between the write and the read-back.
    access.read = [realRead](const std::filesystem::path& file) {
        // The replacement is well-formed but lacks the preset and modes just saved. Reading it
        // works, so the save fails on the comparison and not on decoding.
        writeText(file, R"({"version":1,"curves":{},"unfinishedFanIDs":[]})");
        return realRead(file);
    };
    StateFileFixture fixture(access);
    auto error = fixture.preferences.saveFanControlRecord(customRecord());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isStorageFailed());
}

// If the data cannot be flushed, the save must not report success, and the original error number
// must reach the caller unchanged.
TEST(FanControlStateFile, AFailedFlushIsPassedOn) {
    auto access = UserDefaultsAppPreferencesStore::FileAccess::system();
    access.synchronize = [](const std::filesystem::path& file) -> std::optional<platform::FileError> {
        return platform::FileError{platform::FileError::Operation::synchronize, EIO, file};
    };
    StateFileFixture fixture(access);
    auto error = fixture.preferences.saveFanControlRecord(customRecord());
    ASSERT_TRUE(error);
    ASSERT_TRUE(std::holds_alternative<platform::FileError>(error->cause));
    EXPECT_EQ(std::get<platform::FileError>(error->cause).errorNumber, EIO);
}

// A store without a file keeps the record as data under "fanControlState", with the same save and
// load calls.
TEST(FanControlStateFile, WithoutAFileTheRecordLivesInTheDefaults) {
    testing::PreferencesFixture fixture;
    auto& preferences = fixture.preferences();
    ASSERT_FALSE(preferences.saveFanControlRecord(customRecord()));
    EXPECT_TRUE(fixture.defaults->dataValue("fanControlState"));
    auto loaded = preferences.loadFanControlRecord();
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(loaded));
    EXPECT_EQ(std::get<FanControlRecord>(loaded), customRecord());

    // The same key holds a string here instead of data. That is treated like no record, so the
    // load gives the empty one and no error.
    testing::PreferencesFixture notData({{"fanControlState", std::string("{}")}});
    auto fallback = notData.preferences().loadFanControlRecord();
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(fallback));
    EXPECT_EQ(std::get<FanControlRecord>(fallback), FanControlRecord::empty());
}

}  // namespace
}  // namespace pelorix

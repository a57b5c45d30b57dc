#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/UserDefaults.h"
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
    EXPECT_EQ(defaults.dataValue("bytes"), std::string("\x00\x01", 2));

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
    EXPECT_EQ(defaults.stringValue("mode"), "firstTwo");
}

// Counts saves, to show that keys changed together cost one write of the file.
class CountingUserDefaults final : public UserDefaults {
public:
    int saves = 0;

protected:
    std::optional<UserDefaultsError> persist(const UserDefaultsValues&) override {
        ++saves;
        return std::nullopt;
    }
};

TEST(UserDefaults, KeysSetTogetherAreSavedOnce) {
    CountingUserDefaults defaults;
    (void)defaults.set("kept", std::string("old"));
    (void)defaults.set(UserDefaultsValues{{"kept", std::string("new")}, {"flag", true}});
    EXPECT_EQ(defaults.saves, 2);
    EXPECT_EQ(defaults.stringValue("kept"), "new");
    EXPECT_EQ(defaults.boolValue("flag"), true);
}

TEST(FileUserDefaults, EveryKindSurvivesARestart) {
    TemporaryDirectory folder;
    auto file = FileUserDefaults::defaultFile(folder.path());
    {
        FileUserDefaults defaults(file);
        ASSERT_FALSE(defaults.set("flag", false));
        ASSERT_FALSE(defaults.set("count", std::int64_t{-7}));
        ASSERT_FALSE(defaults.set("whole", 2.0));
        ASSERT_FALSE(defaults.set("word", std::string("beta")));
        ASSERT_FALSE(defaults.set("empty", std::vector<std::string>{}));
        ASSERT_FALSE(defaults.setData("bytes", std::string("\xFF\0{\"x\"", 6)));
        ASSERT_FALSE(defaults.setData("nothing", ""));
    }
    EXPECT_EQ(file, folder / "me.velkarin.Quarvel" / "defaults.json");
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
    EXPECT_EQ(defaults.loadProblems().size(), 4u);
    EXPECT_EQ(reports.size(), 4u);

    ASSERT_FALSE(defaults.set("word", std::string("graph")));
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

TEST(FileUserDefaults, AnUnwritableFolderFailsWithErrnoAndLosesNothingInMemory) {
    TemporaryDirectory folder;
    writeText(folder / "occupied", "a file where the folder should be");
    FileUserDefaults defaults(folder / "occupied" / "defaults.json");

    auto error = defaults.set("fanControlEnabled", true);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file.errorNumber, ENOTDIR);
    EXPECT_EQ(error->file.operation, FileError::Operation::createDirectory);
    EXPECT_NE(error->description().find("settings not saved"), std::string::npos);
    EXPECT_EQ(defaults.boolValue("fanControlEnabled"), true);
}

}  // namespace
}  // namespace pelorix::platform

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/RegionFormat.h"
#include "platform/SystemTimeZone.h"

namespace pelorix::platform {
namespace {

TEST(RegionFormat, TheTimeCategoryChoosesTheFormatNotTheLanguage) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    const Case cases[] = {
        {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}}, "en_GB"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "en_GB.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}}, "de_DE"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, "fr_FR"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", ""}}, "en_US"},  // set but empty counts as unset
        {{{"LC_TIME", "sr_RS.UTF-8@latin"}}, "sr_RS@latin"},
        {{{"LC_TIME", "C.UTF-8"}}, "en_US_POSIX"},
        {{{"LC_TIME", "POSIX"}}, "en_US_POSIX"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
            auto found = c.environment.find(std::string(name));
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(regionFormatLocaleName(lookup), c.expected);
    }
}

class SystemTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("pelorix-zone-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        for (const char* zone : {"Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5", "UTC"}) {
            const auto file = root_ / "usr/share/zoneinfo" / zone;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "TZif";
        }
        std::filesystem::create_directories(root_ / "etc");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

TEST_F(SystemTimeZoneTest, TZNamesAZoneFileOrARule) {
    const std::pair<const char*, const char*> cases[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":Europe/Berlin", "Europe/Berlin"},
        {"America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
        {"Etc/GMT+5", "Etc/GMT+5"},
        {"/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/posix/Europe/Berlin", "Europe/Berlin"},
        {"", "UTC"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", ""},  // a rule, not a name
        {"Mars/Olympus_Mons", ""},           // no such file
        {"../../etc/passwd", ""},
        {"Europe/../Europe/Berlin", ""},
        {"/etc/passwd", ""},
    };
    for (const auto& [tz, expected] : cases) {
        EXPECT_EQ(systemTimeZoneIdentifier(std::string(tz), root_), expected) << tz;
    }
}

TEST_F(SystemTimeZoneTest, WithoutTZTheSystemsZoneLinkOrFileNamesIt) {
    EXPECT_EQ(systemTimeZoneIdentifier(std::nullopt, root_), "") << "neither file";
    std::ofstream(root_ / "etc/timezone") << "Europe/Berlin\n";
    EXPECT_EQ(systemTimeZoneIdentifier(std::nullopt, root_), "Europe/Berlin");
    std::filesystem::create_symlink("/usr/share/zoneinfo/America/Argentina/Buenos_Aires", root_ / "etc/localtime");
    EXPECT_EQ(systemTimeZoneIdentifier(std::nullopt, root_), "America/Argentina/Buenos_Aires") << "the link wins";
    EXPECT_EQ(systemTimeZoneIdentifier("Etc/GMT+5", root_), "Etc/GMT+5") << "TZ wins";
}

}  // namespace
}  // namespace pelorix::platform

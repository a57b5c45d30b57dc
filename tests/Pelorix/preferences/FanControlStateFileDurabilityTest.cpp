#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using testing::TemporaryDirectory;

constexpr int recordVariants = 4;

// Distinct valid records, large enough that a write is more than one page.
FanControlRecord variant(int index) {
    FanControlRecord record;
    record.preset = CoolingPreset::custom;
    record.customModes = std::map<std::string, FanControlMode>{};
    record.customCurves = SavedFanCurves{};
    for (int fan = 0; fan < 10; ++fan) {
        auto fanID = "smc:F" + std::to_string(fan);
        (*record.customModes)[fanID] = allFanControlModes[std::size_t(index + fan) % 3];
        std::string source = "hwmon:coretemp.0:temp" + std::to_string(index) + std::string(400, 'x');
        (*record.customCurves)[fanID] = SavedFanCurve{
            FanTemperatureCurve{source, 40.0 + index, 90.0 + fan},
            FanCurveBinding{"machine", fanID, source, "Package id " + std::to_string(index), 0, 1200, 6000},
            FanCurveRestoration::eligible};
    }
    return record;
}

std::unique_ptr<AppPreferences> preferencesOver(const std::filesystem::path& file) {
    auto store =
        std::make_shared<UserDefaultsAppPreferencesStore>(std::make_shared<platform::InMemoryUserDefaults>(), file);
    return std::make_unique<AppPreferences>(
        store, std::make_shared<LoginItemLaunchAtLoginManager>(std::make_shared<testing::FakeLoginItemService>()));
}

std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "FanControlState.json") names.push_back(entry.path().filename());
    }
    return names;
}

// A writer killed at any moment of a save leaves the old or the new record, never a torn or
// empty one, and the next start removes the temporary file it left behind.
TEST(FanControlStateFileDurability, SurvivesAWriterKilledAtAnyMoment) {
    TemporaryDirectory folder;
    auto file = UserDefaultsAppPreferencesStore::fanControlRecordFile(folder.path());
    ASSERT_FALSE(preferencesOver(file)->saveFanControlRecord(variant(0)));

    std::mt19937 random(20261216);
    std::set<int> seen;
    constexpr int trials = 300;
    for (int trial = 0; trial < trials; ++trial) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            auto preferences = preferencesOver(file);
            for (int save = 1;; ++save) {
                char mark = 1;
                (void)!::write(ready[1], &mark, 1);  // about to start save number `save`
                (void)preferences->saveFanControlRecord(variant((trial + save) % recordVariants));
            }
        }
        ::close(ready[1]);
        // Wait until the child starts its first, second or third save, then kill it a little
        // later: somewhere inside a write, a flush, the rename or the read-back.
        int starts = std::uniform_int_distribution<int>(1, 3)(random);
        char mark;
        for (int started = 0; started < starts; ++started) ASSERT_EQ(::read(ready[0], &mark, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);

        auto loaded = preferencesOver(file)->loadFanControlRecord();
        ASSERT_TRUE(std::holds_alternative<FanControlRecord>(loaded)) << "trial " << trial;
        int matched = -1;
        for (int index = 0; index < recordVariants; ++index) {
            if (std::get<FanControlRecord>(loaded) == variant(index)) matched = index;
        }
        ASSERT_GE(matched, 0) << "trial " << trial << ": the record is neither an old nor a new one";
        seen.insert(matched);
        EXPECT_EQ(leftovers(folder / "Pelorix"), std::vector<std::string>{}) << "trial " << trial;
    }
    // Waiting for the second start means the first save finished, so new records did land.
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace pelorix

/*
 * Tests how battery samples are built, first from hand-made power source descriptions and then
 * from folder trees laid out like the Linux sysfs. Both paths end in
 * PowerSourceBatterySnapshotReader, so the tree tests exercise the Linux source and the reader's
 * rules together. A read has three outcomes that must stay apart: a sample, an empty optional for
 * no battery, and a BatterySnapshotError with its kind. The last test takes away folder
 * permissions and, when run as root, does its read in a child process.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "Pelorix/memory-disk-battery/BatterySample.h"
#include "platform/readers/LinuxPowerSupplySource.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using platform::PowerSourceDescription;
using platform::PowerSourceValue;

// The list starts as an empty list, which means no power sources. An empty optional means
// something else: the information could not be obtained, and the reader reports that as an error.
struct FakePowerSources final : platform::PowerSourceProviding {
    std::optional<platform::PowerSourceList> list = platform::PowerSourceList{};
    std::optional<CycleCountService> service;
    // Mutable because the lookup method is const; it lets a test prove that the service was not
    // asked for.
    mutable int serviceLookups = 0;
    std::optional<platform::PowerSourceList> powerSources() const override { return list; }
    std::optional<CycleCountService> smartBattery() const override {
        ++serviceLookups;
        return service;
    }
};

// Describes a half-full battery that is discharging. Entries in extra replace or add keys, so a
// case names just what differs; a default key can be overwritten but not removed.
PowerSourceDescription battery(PowerSourceDescription extra = {}) {
    PowerSourceDescription description{{"Type", std::string("InternalBattery")},
                                       {"Is Present", true},
                                       {"Current Capacity", 50.0},
                                       {"Max Capacity", 100.0},
                                       {"Is Charging", false},
                                       {"Power Source State", std::string("Battery Power")}};
    for (auto& [key, value] : extra) description[key] = value;
    return description;
}

// The test and the reader share one source object, so changes made to it after construction show
// up in the next read. The source must be declared before the reader, which is initialised from
// it.
struct ReaderCase {
    std::shared_ptr<FakePowerSources> source = std::make_shared<FakePowerSources>();
    PowerSourceBatterySnapshotReader reader{source};
    explicit ReaderCase(std::vector<std::optional<PowerSourceDescription>> descriptions) {
        source->list = platform::PowerSourceList{std::move(descriptions)};
    }
};

// An empty result means that nothing was thrown; it does not tell a sample from a missing battery.
// Exceptions of other types pass through and fail the calling test.
std::optional<BatterySnapshotErrorKind> errorOf(const BatterySnapshotReading& reader) {
    try {
        reader.read();
    } catch (const BatterySnapshotError& error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(BatteryReader, TheChargingTable) {
    struct Case {
        const char* name;
        PowerSourceDescription changes;
        std::optional<BatteryChargingState> state;  // none: malformed
        std::optional<std::int32_t> minutes;
    };
    const std::string ac = "AC Power";
    // The charged flag wins over the charging flag, and a full battery on AC counts as charged
    // without it. Each direction has its own estimate: 80 comes from the time to full, 125 from
    // the time to empty. An estimate of -1 while charging means no estimate yet, not an error. A
    // power source state that is not recognised rejects the whole battery.
    for (const auto& c : std::vector<Case>{
             {"charged flag",
              {{"Is Charged", true}, {"Is Charging", true}, {"Time to Full Charge", 30.0}},
              BatteryChargingState::charged,
              std::nullopt},
             {"full on AC without the flag",
              {{"Power Source State", ac}, {"Current Capacity", 100.0}, {"Time to Empty", 30.0}},
              BatteryChargingState::charged,
              std::nullopt},
             {"charging", {{"Is Charging", true}, {"Time to Full Charge", 80.0}}, BatteryChargingState::charging, 80},
             {"charging, still estimating",
              {{"Is Charging", true}, {"Time to Full Charge", -1.0}},
              BatteryChargingState::charging,
              std::nullopt},
             {"on battery", {{"Time to Empty", 125.0}}, BatteryChargingState::onBattery, 125},
             {"not charging on AC",
              {{"Power Source State", ac}, {"Time to Empty", 30.0}},
              BatteryChargingState::notCharging,
              std::nullopt},
             {"unknown power source state",
              {{"Power Source State", std::string("Off Line")}},
              std::nullopt,
              std::nullopt},
         }) {
        ReaderCase test({battery(c.changes)});
        // A case without a state expects the malformed error, so there is no sample to look at
        // afterwards.
        if (!c.state) {
            EXPECT_EQ(errorOf(test.reader), BatterySnapshotErrorKind::malformedBattery) << c.name;
            continue;
        }
        auto sample = test.reader.read();
        ASSERT_TRUE(sample) << c.name;
        EXPECT_EQ(sample->chargingState, *c.state) << c.name;
        EXPECT_EQ(sample->estimatedMinutesRemaining, c.minutes) << c.name;
    }
}

TEST(BatteryReader, StrictValueReadings) {
    struct Case {
        const char* name;
        PowerSourceDescription changes;
        bool valid;
    };
    // Values are neither rounded nor converted: 85.5, a truth value and the text 85 are all
    // rejected. 4294967296 is 2 to the power 32, which would become 0 if cut to 32 bits and pass
    // for an empty battery. Zero is allowed as the current capacity but not as the maximum.
    for (const auto& c : std::vector<Case>{
             {"empty battery", {{"Current Capacity", 0.0}}, true},
             {"no maximum", {{"Max Capacity", 0.0}}, false},
             {"more than the maximum", {{"Current Capacity", 101.0}}, false},
             {"a fraction", {{"Current Capacity", 85.5}}, false},
             {"a truth value", {{"Current Capacity", true}}, false},
             {"a text", {{"Current Capacity", std::string("85")}}, false},
             {"beyond 32 bits", {{"Current Capacity", 4294967296.0}}, false},
             {"no charging flag", {{"Is Charging", std::string("No")}}, false},
             {"present as text", {{"Is Present", std::string("Yes")}}, false},
         }) {
        ReaderCase test({battery(c.changes)});
        const std::optional<BatterySnapshotErrorKind> expected =
            c.valid ? std::nullopt : std::optional(BatterySnapshotErrorKind::malformedBattery);
        EXPECT_EQ(errorOf(test.reader), expected) << c.name;
    }
}

TEST(BatteryReader, SelectionCycleCountAndCondition) {
    // No battery at all, or only other supplies: the no-battery result, not an error.
    EXPECT_EQ(ReaderCase({}).reader.read(), std::nullopt);
    ReaderCase upsOnly({PowerSourceDescription{{"Type", std::string("UPS")}}});
    EXPECT_EQ(upsOnly.reader.read(), std::nullopt);
    EXPECT_EQ(upsOnly.source->serviceLookups, 0) << "the registry is not touched without a present battery";

    // The first present internal battery wins; an absent one before it is passed over.
    ReaderCase two(
        {battery({{"Is Present", false}, {"Current Capacity", 10.0}}), battery({{"Current Capacity", 70.0}})});
    // The count arrives as a floating-point number, and 312.0 becomes 312. A negative count, tried
    // next, is dropped while the rest of the sample is kept.
    two.source->service = platform::PowerSourceProviding::CycleCountService{312.0};
    auto sample = two.reader.read();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->currentCapacity, 70);
    EXPECT_EQ(sample->cycleCount, 312);
    two.source->service = platform::PowerSourceProviding::CycleCountService{-3.0};
    EXPECT_EQ(two.reader.read()->cycleCount, std::nullopt);
    two.source->service.reset();
    EXPECT_EQ(two.reader.read()->cycleCount, std::nullopt) << "no service: otherwise complete";

    // A source the system cannot describe, or no information at all.
    EXPECT_EQ(errorOf(ReaderCase({battery(), std::nullopt}).reader), BatterySnapshotErrorKind::unreadablePowerSource);
    // Removes the list altogether. With an empty list the same reader would report no battery;
    // without a list it must throw.
    ReaderCase none({});
    none.source->list.reset();
    EXPECT_EQ(errorOf(none.reader), BatterySnapshotErrorKind::unreadablePowerSource);

    struct Case {
        const char* name;
        PowerSourceDescription changes;
        std::optional<BatteryCondition> condition;
    };
    const auto text = [](const char* value) { return PowerSourceValue(std::string(value)); };
    // An internal failure comes first, then the condition text, then the general health. A
    // condition text that is present but unknown gives no condition at all; it does not fall
    // through to the health value, although that says Good.
    for (const auto& c : std::vector<Case>{
             {"internal failure",
              {{"Internal Failure", true}, {"BatteryHealth", text("Good")}},
              BatteryCondition::serviceRecommended},
             {"check battery",
              {{"BatteryHealthCondition", text("Check Battery")}, {"BatteryHealth", text("Good")}},
              BatteryCondition::serviceRecommended},
             {"unknown condition text",
              {{"BatteryHealthCondition", text("Odd")}, {"BatteryHealth", text("Good")}},
              std::nullopt},
             {"good", {{"BatteryHealth", text("Good")}}, BatteryCondition::normal},
             {"poor", {{"BatteryHealth", text("Poor")}}, BatteryCondition::serviceRecommended},
             {"nothing", {}, std::nullopt},
         }) {
        EXPECT_EQ(ReaderCase({battery(c.changes)}).reader.read()->condition, c.condition) << c.name;
    }
}

// The root takes the place of /sys, so the source looks for class/power_supply beneath it and the
// tests need no real hardware.
std::optional<BatterySample> readTree(const std::string& root) {
    return PowerSourceBatterySnapshotReader(std::make_shared<platform::LinuxPowerSupplySource>(root)).read();
}

TEST(LinuxPowerSupplySource, FixtureMachines) {
    const std::string fixtures = std::string(PELORIX_FIXTURES) + "/sys/";
    auto laptop = readTree(fixtures + "laptop-battery-charging");
    ASSERT_TRUE(laptop);
    EXPECT_EQ(*laptop, (BatterySample{85, 100, BatteryChargingState::charging, 80, 312, BatteryCondition::normal}));
    EXPECT_EQ(readTree(fixtures + "ups-only"), std::nullopt);
    EXPECT_EQ(readTree(fixtures + "peripheral-battery-only"), std::nullopt) << "a mouse's battery is not the machine's";

    pelorix::testing::TemporaryDirectory empty;
    std::filesystem::create_directories(empty / "class/power_supply");
    EXPECT_EQ(readTree(empty.path().string()), std::nullopt) << "an empty class";
    EXPECT_EQ(readTree((empty / "no-sysfs").string()), std::nullopt) << "no power-supply class at all";
}

// One generated battery per row of the charging rules, as the kernel reports each case.
TEST(LinuxPowerSupplySource, StatusesOfTheKernel) {
    struct Case {
        const char* status;
        const char* mainsOnline;  // none: no mains supply listed
        const char* capacity;
        BatteryChargingState state;
        std::optional<std::int32_t> minutes;
    };
    // The files give times in seconds: 5400 becomes 90 minutes and 2700 becomes 45. Both files
    // exist in every case, so the state alone decides which one is used, if any. Not charging
    // means charged at 100 percent and not charging at 80. An unknown status is settled by the
    // mains: online gives not charging, no mains supply gives on battery.
    for (const auto& c : {Case{"Full", "1", "100", BatteryChargingState::charged, std::nullopt},
                          Case{"Not charging", "1", "100", BatteryChargingState::charged, std::nullopt},
                          Case{"Charging", "1", "40", BatteryChargingState::charging, 90},
                          Case{"Discharging", "0", "40", BatteryChargingState::onBattery, 45},
                          Case{"Not charging", "1", "80", BatteryChargingState::notCharging, std::nullopt},
                          Case{"Unknown", "1", "80", BatteryChargingState::notCharging, std::nullopt},
                          Case{"Unknown", nullptr, "80", BatteryChargingState::onBattery, 45}}) {
        // A new tree for each case keeps a mains supply written for one case from being seen by
        // the next.
        pelorix::testing::TemporaryDirectory root;
        const auto battery = root / "class/power_supply/BAT1";
        // Each value ends in a line break, as in sysfs, so the source has to strip it before
        // comparing or parsing.
        pelorix::testing::writeText(battery / "type", "Battery\n");
        pelorix::testing::writeText(battery / "status", std::string(c.status) + "\n");
        pelorix::testing::writeText(battery / "capacity", std::string(c.capacity) + "\n");
        pelorix::testing::writeText(battery / "time_to_full_now", "5400\n");
        pelorix::testing::writeText(battery / "time_to_empty_now", "2700\n");
        pelorix::testing::writeText(battery / "health", "Dead\n");
        // A null pointer leaves the ADP1 folder out completely, which is a different case from a
        // supply that reports 0.
        if (c.mainsOnline) {
            pelorix::testing::writeText(root / "class/power_supply/ADP1/type", "Mains\n");
            pelorix::testing::writeText(root / "class/power_supply/ADP1/online", std::string(c.mainsOnline) + "\n");
        }
        auto sample = readTree(root.path().string());
        ASSERT_TRUE(sample) << c.status;
        EXPECT_EQ(sample->chargingState, c.state) << c.status << " " << c.capacity;
        EXPECT_EQ(sample->estimatedMinutesRemaining, c.minutes) << c.status;
        EXPECT_EQ(sample->condition, BatteryCondition::serviceRecommended) << "a dead battery";
        // No cycle count file is written, and its absence must not spoil the rest of the sample.
        EXPECT_EQ(sample->cycleCount, std::nullopt);
    }
}

// Root reads every folder, so as root the check runs in a child that has given up root for the
// unprivileged user nobody; the answer is its exit status.
bool holdsForAnUnprivilegedUser(const std::function<bool()>& check) {
    // An ordinary user is already bound by the folder permissions, so the check can run directly
    // in this process.
    if (::geteuid() != 0) return check();
    // The child has its own copy of memory, so the check can use everything it captured, but
    // changes it makes there do not come back.
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The order matters: after setuid the process may no longer change its groups, so those go
        // first. If any step fails the child leaves with 2, which the parent counts as false.
        // Leaving through _exit skips destructors and exit handlers, so the child does not delete
        // the parent's temporary folder or flush its buffered output a second time.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait, death by a signal and a non-zero exit status all give false,
    // so the check has to succeed visibly.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LinuxPowerSupplySource, UnreadableInformationFailsTheRead) {
    pelorix::testing::TemporaryDirectory root;
    ::chmod(root.path().c_str(), 0755);  // open to the unprivileged user down to the folder below
    const auto folder = root / "class/power_supply";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0);
    // The answer is stored rather than tested at once, so that the folder gets its permissions
    // back first and can be cleaned up. A folder that cannot be read must raise the error;
    // returning no battery would hide the problem.
    const bool threw = holdsForAnUnprivilegedUser([&root] {
        try {
            readTree(root.path().string());
        } catch (const BatterySnapshotError& error) {
            return error.kind() == BatterySnapshotErrorKind::unreadablePowerSource;
        }
        // Reached when the read returns normally, with or without a sample, and that counts as a
        // failure.
        return false;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace pelorix

/*
 * Runs the readers against a synthetic sysfs tree and against hand-made devices, from the files up
 * to the rows and the menu bar text. The chip tests pass platform::scanHwmonSensors into
 * HwmonTemperatureSensorSnapshotReader and check identifiers, fans, the error for a machine
 * without sensors and how TemperatureSensorSampler answers it. The drive tests follow a scanned
 * drive to its row, then drive DiskTemperatureReader with explicit times to check its schedule.
 * Time comes from fixed functions, a virtual clock or arguments, so no test has to wait.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Pelorix/sensors/HwmonTemperatureSource.h"
#include "Pelorix/sensors/SensorsIndicator.h"
#include "Pelorix/sensors/SensorsMenuBarReading.h"
#include "Pelorix/sensors/SensorsSampling.h"
#include "platform/Sha256.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

namespace fs = std::filesystem;

const std::string fixture = std::string(PELORIX_FIXTURES) + "/sys/synthetic-sensors";

// The fixture's temperature state as the sampler delivers it at a capture time of 1000 ms.
SensorsState fixtureState(const std::string& sysRoot) {
    // The scan and the clock are passed in as functions, which lets the same reader work on the
    // fixture or on a changed copy of it. The root is captured by value and so outlives the
    // caller's string.
    HwmonTemperatureSensorSnapshotReader reader([sysRoot] { return platform::scanHwmonSensors(sysRoot); },
                                                [] { return std::int64_t{1000}; });
    return SensorsState::known(reader.readSnapshot());
}

// The order of the sensors is kept, so comparing two of these lists checks the order as well as
// the identifiers.
std::vector<std::string> sensorIDs(const TemperatureSensorSnapshot& snapshot) {
    std::vector<std::string> ids;
    for (const auto& sensor : snapshot.sensors) ids.push_back(sensor.id);
    return ids;
}

TEST(HwmonTemperatureSource, FixtureMachineGivesAKnownState) {
    const auto state = fixtureState(fixture);
    const auto* snapshot = state.validSnapshot();
    ASSERT_NE(snapshot, nullptr) << "the bogus channel must not invalidate the snapshot";
    // An identifier joins the chip name, its device path and the channel. It holds no hwmon
    // number, which the renumbering test below relies on. Thermal zones come after the chips and
    // are named by type.
    EXPECT_EQ(sensorIDs(*snapshot), (std::vector<std::string>{"hwmon:coretemp@platform/coretemp.0:temp1",
                                                              "hwmon:coretemp@platform/coretemp.0:temp2",
                                                              "hwmon:coretemp@platform/coretemp.0:temp3",
                                                              "hwmon:nct6775@platform/nct6775.656:temp1",
                                                              "hwmon:nct6775@platform/nct6775.656:temp2",
                                                              "thermal:x86_pkg_temp"}));
    const auto& package = snapshot->sensors[0];
    EXPECT_EQ(package.name, "Package id 0");
    EXPECT_EQ(package.celsius, 45);
    EXPECT_EQ(package.category, TemperatureSensorCategory::cpu);
    EXPECT_EQ(package.component, SensorComponent::cpu);
    EXPECT_EQ(snapshot->sensors[3].celsius, std::nullopt) << "-62 °C reads as no value";
    EXPECT_EQ(snapshot->sensors[3].component, std::nullopt);
    EXPECT_EQ(snapshot->sensors[4].category, TemperatureSensorCategory::system);
    EXPECT_EQ(snapshot->fans, (std::vector<Fan>{{"smc:F0", "Fan 1", 1180, 600, 2400}}));
    EXPECT_EQ(snapshot->capture, (FanControlSampleCapture{1, 1000}));

    const auto rows = SensorMeasurement::catalog(*snapshot, 1000);
    const auto* cpu = findMeasurement(rows, "summary:temperature:cpu");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->value, 45);
    // The package sensor and the other CPU members are readable, hence 3/3 at 45. The thermal zone
    // reads 46 but is not a member, or this summary would show 46 as well. Among the six sensors
    // just the one at -62 °C has no value, which makes 5/6 for the hottest summary.
    EXPECT_EQ(cpu->coverage, (SensorCoverage{3, 3}));
    const auto* hottest = findMeasurement(rows, "summary:temperature:hottest");
    EXPECT_EQ(hottest->value, 46);
    EXPECT_EQ(hottest->coverage, (SensorCoverage{5, 6}));
    EXPECT_EQ(FanRowPresentation(snapshot->fans[0]).rangeText, "600\u20132400 RPM");

    // Without a chosen id the hottest sensor is shown. The merge time equals the capture time, so
    // nothing has gone stale.
    const SensorMenuBarReadingPresentation reading(SensorsSampling::merged(state, {}, 1000), std::nullopt);
    EXPECT_EQ(reading.valueText, "46°");
    EXPECT_EQ(reading.categoryText, "CPU");
    EXPECT_EQ(reading.tooltip, "x86_pkg_temp: 46.0°C");
    EXPECT_EQ(SensorMenuBarReadingPresentation(state, "summary:temperature:cpu").tooltip,
              "CPU Temperature: 45.0°C; 3/3 sources readable");
}

TEST(HwmonTemperatureSource, IdentifiersSurviveRenumbering) {
    testing::TemporaryDirectory copy;
    // Links are copied as links, so the class entry can be removed below without touching the
    // device directory it points to.
    fs::copy(fixture, copy.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const fs::path chips = copy.path() / "devices/platform/coretemp.0/hwmon";
    // The device directory becomes hwmon0 while the new class link is called hwmon9. Neither
    // number may reach the identifiers, and moving from 2 to 9 must not change the order in which
    // the chips are listed.
    fs::rename(chips / "hwmon2", chips / "hwmon0");
    fs::remove(copy.path() / "class/hwmon/hwmon2");
    fs::create_directory_symlink("../../devices/platform/coretemp.0/hwmon/hwmon0", copy.path() / "class/hwmon/hwmon9");
    EXPECT_EQ(sensorIDs(*fixtureState(copy.path().string()).snapshot()),
              sensorIDs(*fixtureState(fixture).snapshot()));
}

TEST(HwmonTemperatureSource, NothingToReadIsUnsupported) {
    testing::TemporaryDirectory empty;
    HwmonTemperatureSensorSnapshotReader reader([&] { return platform::scanHwmonSensors(empty.path().string()); },
                                                [] { return std::int64_t{0}; });
    // The error is caught by hand because its kind matters, not just its type. FAIL ends the test
    // if the read returns normally.
    try {
        reader.readSnapshot();
        FAIL() << "expected unsupported";
    } catch (const TemperatureSourceError& error) {
        EXPECT_EQ(error.kind(), TemperatureSourceError::Kind::unsupported);
    }
    // The sampler gets a function that makes its reader. It must be prepared before the first
    // sample, and it answers the reader's error with the unsupported state instead of letting it
    // through.
    TemperatureSensorSampler sampler{[&] {
        return std::make_shared<HwmonTemperatureSensorSnapshotReader>(
            [&] { return platform::scanHwmonSensors(empty.path().string()); }, [] { return std::int64_t{0}; });
    }, nullptr};
    sampler.prepare();
    EXPECT_EQ(sampler.sample(), SensorsState::unsupported());
    sampler.finish();
}

// The machine without sensors answers every sample; it does so without a throw, from the kept
// empty layout, and a chip that a driver brings later shows at the recheck.
TEST(HwmonTemperatureSource, NoSourceAnswersWithoutAThrowUntilTheRecheckFindsAChip) {
    testing::TemporaryDirectory sys;
    platform::VirtualClock clock;
    // KeptHwmonSensors remembers the layout it found and takes its time from the virtual clock. It
    // is shared because the scan function in the reader needs it for as long as the reader lives.
    auto sensors = std::make_shared<platform::KeptHwmonSensors>(sys.path().string(), clock);
    auto reader = std::make_shared<HwmonTemperatureSensorSnapshotReader>([sensors] { return sensors->scan(); },
                                                                         [] { return std::int64_t{0}; });
    TemperatureSensorSnapshotResult absent;
    EXPECT_NO_THROW(absent = reader->tryReadSnapshot());
    ASSERT_TRUE(absent.error);
    EXPECT_EQ(absent.error->kind(), TemperatureSourceError::Kind::unsupported);
    // The function returns the reader already used above, so the sampler works with the same
    // remembered empty layout.
    TemperatureSensorSampler sampler{[reader] { return reader; }, nullptr};
    sampler.prepare();
    EXPECT_EQ(sampler.sample(), SensorsState::unsupported());

    fs::copy(fixture, sys.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                                      fs::copy_options::overwrite_existing);
    EXPECT_EQ(sampler.sample(), SensorsState::unsupported()) << "the absence is kept until the recheck";
    // The clock moves by hand past the recheck time. Until then the files copied above go
    // unnoticed, although they are already in place.
    clock.advance(std::chrono::seconds(31));
    const auto found = sampler.sample();
    ASSERT_NE(found.validSnapshot(), nullptr);
    EXPECT_EQ(sensorIDs(*found.validSnapshot()), sensorIDs(*fixtureState(fixture).snapshot()));
    sampler.finish();
}

TEST(HwmonTemperatureSource, ContradictoryFanLimitsAreDropped) {
    platform::HwmonSensorScan scan;
    // The minimum of 2000 lies above the maximum of 1000, so neither limit can be believed and
    // both go, while the speed of 900 stays. Left in, they would make the whole snapshot invalid.
    scan.fans = {{"it87", "platform/it87.552", 1, "", 900, 2000, 1000}};
    // Together with the first fan this makes twelve, two more than the identifiers smc:F0 to
    // smc:F9 can name.
    for (int i = 2; i <= 12; ++i) scan.fans.push_back({"it87", "platform/it87.552", static_cast<unsigned>(i), "", 1, {}, {}});
    const auto snapshot = HwmonTemperatureSensorSnapshotReader::snapshotOf(scan);
    EXPECT_EQ(snapshot.fans.front(), (Fan{"smc:F0", "Fan 1", 900, std::nullopt, std::nullopt}));
    EXPECT_EQ(snapshot.fans.size(), 10u) << "fan identifiers have one digit";
    EXPECT_EQ(snapshot.fans.back().id, "smc:F9");
    EXPECT_TRUE(snapshot.isValid());
}

TEST(DriveTemperatures, FixtureNVMeDrive) {
    const auto drives = platform::scanDriveTemperatureSources(fixture);
    ASSERT_TRUE(drives.has_value());
    ASSERT_EQ(drives->size(), 1u) << "loop devices are not drives";
    const auto devices = diskTemperatureDevices(*drives);
    EXPECT_EQ(devices[0].persistentID, "Samsung SSD 980 PRO 1TB:S5GXNF0R123456");
    EXPECT_EQ(devices[0].smartKind, DiskTemperatureDevice::SMARTKind::nvme);
    // Two numbers share one integer: 259 is shifted up by 20 bits and the 0 fills the low part,
    // which gives 271581184.
    EXPECT_EQ(devices[0].registryID, (259u << 20) | 0u);
    const std::string id = DiskTemperatureReader::sensorID(devices[0]);
    // The row id is a hash of the persistent id, so it stays the same as long as that id does.
    EXPECT_EQ(id, "disk-temperature:" + platform::sha256Hex("Samsung SSD 980 PRO 1TB:S5GXNF0R123456"));
    // The file counts in thousandths of a degree: 36850 reads as 36.85.
    EXPECT_EQ(platform::readMillidegreeFile(devices[0].temperatureSource), 36.85);

    // The whole machine through the hardware reader: the drive row, selectable for the menu bar.
    auto reader = SensorsIndicator::makeHardwareSensorReader(fixture);
    // The reader's lock is taken by the caller and held for the whole read.
    std::lock_guard guard(reader->lock());
    const auto rows = reader->readMeasurements();
    const auto* drive = findMeasurement(rows, id);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->name, "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(drive->value, 36.85);
    EXPECT_TRUE(drive->canSelectInMenuBar);
}

// With smart set to false the device has no smartKind, which stands for a drive that is listed but
// no longer reports. The fixed registryID matters when there is no persistent id, as the row id is
// then built from it.
DiskTemperatureDevice device(std::optional<std::string> persistentID, bool smart = true) {
    DiskTemperatureDevice d;
    d.registryID = 42;
    d.persistentID = std::move(persistentID);
    d.name = "SSD 1";
    if (smart) d.smartKind = DiskTemperatureDevice::SMARTKind::ata;
    return d;
}

TEST(DriveTemperatures, ThirtySecondScheduleAndLostDrives) {
    std::optional<std::vector<DiskTemperatureDevice>> devices = std::vector{device("SSD 1:ABC123")};
    int reads = 0;
    std::optional<double> next = 38;
    // The device list and the next temperature are captured by reference, so assigning to them
    // between calls changes what the reader sees.
    DiskTemperatureReader reader([&] { return devices; }, [&](const DiskTemperatureDevice&) {
        ++reads;
        return next;
    });
    // Ten calls, from 0 to 27000, must cause one read. The later ones return the kept row with its
    // first capture time, so its age stays visible.
    for (std::int64_t now = 0; now < 30000; now += 3000) {
        const auto rows = reader.measurements(now);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].capturedAt, 0);
        EXPECT_EQ(rows[0].value, 38);
    }
    EXPECT_EQ(reads, 1);
    next = 39;
    // Exactly 30000 ms after the last read the next one is due.
    EXPECT_EQ(reader.measurements(30000)[0].value, 39);
    EXPECT_EQ(reads, 2);

    // Just three seconds have passed since the last read, so no new one is due. The loss still
    // shows at once, because the device list is looked at apart from the read schedule.
    devices = std::vector<DiskTemperatureDevice>{};
    auto gone = reader.measurements(33000);
    EXPECT_EQ(gone[0].value, std::nullopt) << "a removed drive keeps its row, unavailable";
    EXPECT_EQ(gone[0].capturedAt, 33000);

    devices = std::vector{device("SSD 1:ABC123", false)};
    EXPECT_EQ(reader.measurements(36000)[0].value, std::nullopt) << "no longer reporting";
    devices = std::nullopt;
    EXPECT_EQ(reader.measurements(39000)[0].capturedAt, 39000) << "a failed enumeration blanks every row";
}

TEST(DriveTemperatures, FirstFailedReadMakesNoRowAndWaits) {
    int reads = 0;
    DiskTemperatureReader reader([] { return std::optional(std::vector{device(std::nullopt)}); },
                                 [&](const DiskTemperatureDevice&) -> std::optional<double> {
                                     return ++reads == 1 ? std::nullopt : std::optional(40.0);
                                 });
    EXPECT_TRUE(reader.measurements(0).empty());
    // A failed read starts the same wait as a good one. The second read would succeed, so an empty
    // answer at 29999 proves that it was not tried yet.
    EXPECT_TRUE(reader.measurements(29999).empty());
    const auto rows = reader.measurements(30000);
    ASSERT_EQ(rows.size(), 1u);
    // Without a persistent id the hash is taken from "session:" and the registryID. Such a row
    // cannot be chosen for the menu bar, since the choice could not be saved.
    EXPECT_EQ(rows[0].id, "disk-temperature:" + platform::sha256Hex("session:42"));
    EXPECT_FALSE(rows[0].canSelectInMenuBar);
    EXPECT_TRUE(rows[0].explanation.ends_with("cannot be saved as the Menu Bar Sensor."));
}

}  // namespace
}  // namespace pelorix

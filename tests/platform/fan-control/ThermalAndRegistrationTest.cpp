/*
 * Checks thermal readings against a fake sysfs tree, and the mapping of unit file answers to
 * states. The thermal tests write zone folders under a temporary root and hand that root to the
 * reader, so the machine's own sensors play no part. One test reads the whole tree afresh for each
 * case, while another keeps a single reader alive across edits and moves a virtual clock. The unit
 * file test needs no tree: it checks fixed strings and then makes one live query.
 */
#include <gtest/gtest.h>

#include "platform/fan-control/SystemdUnitFileState.h"
#include "platform/fan-control/ThermalZonePressure.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

struct Trip {
    std::string type;
    std::string millidegrees;
};

// Lays out one zone as the kernel does, with trips numbered from 0 in list order. Calling it again
// with the same index replaces the temperature, which is how a test heats a zone that is already
// being watched.
void writeZone(const std::filesystem::path& root, int index, const std::string& temperature,
               const std::vector<Trip>& trips) {
    const auto zone = root / "sys/class/thermal" / ("thermal_zone" + std::to_string(index));
    testing::writeText(zone / "temp", temperature + "\n");
    for (std::size_t trip = 0; trip < trips.size(); ++trip) {
        const std::string prefix = "trip_point_" + std::to_string(trip);
        testing::writeText(zone / (prefix + "_type"), trips[trip].type + "\n");
        testing::writeText(zone / (prefix + "_temp"), trips[trip].millidegrees + "\n");
    }
}

TEST(ThermalZonePressureTest, TheWorstZoneDecides) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<Trip>>> zones;
        ThermalState expected;
    };
    // Reaching a trip is enough: 85000 against a passive trip of 85000 is already serious, while
    // 60000 stays nominal. With several zones the highest state wins, so 110000 over a critical
    // trip of 105000 outweighs a neighbour at 40000.
    const std::vector<Case> cases = {
        {"no zones", {}, ThermalState::nominal},
        {"below every trip", {{"60000", {{"passive", "85000"}, {"critical", "105000"}}}}, ThermalState::nominal},
        {"at the passive trip", {{"85000", {{"passive", "85000"}, {"critical", "105000"}}}}, ThermalState::serious},
        {"past the hot trip", {{"99000", {{"hot", "95000"}}}}, ThermalState::critical},
        {"one hot zone among cool ones",
         {{"40000", {{"passive", "85000"}}}, {"110000", {{"critical", "105000"}}}},
         ThermalState::critical},
        {"an unset trip at 0 never counts", {{"30000", {{"passive", "0"}}}}, ThermalState::nominal},
        {"an active trip is only a fan step", {{"70000", {{"active", "50000"}}}}, ThermalState::nominal},
        {"an unreadable temperature", {{"n/a", {{"critical", "1000"}}}}, ThermalState::nominal},
    };
    for (const auto& c : cases) {
        // A new root for each case, or zones left by the previous case would count in this one.
        testing::TemporaryDirectory root;
        int index = 0;
        for (const auto& [temperature, trips] : c.zones) writeZone(root.path(), index++, temperature, trips);
        EXPECT_EQ(readThermalState(root.path().string()), c.expected) << c.what;
        // Pressure means any state other than nominal, so serious and critical both count.
        EXPECT_EQ(isThermalPressure(readThermalState(root.path().string())), c.expected != ThermalState::nominal);
    }
}

// The zone list is kept between reads: temperatures move at once, a zone that left stops
// counting at once, and a new zone counts from the recheck on.
TEST(ThermalZonePressureTest, KeptZonesFollowTemperaturesAtOnceAndNewZonesAtTheRecheck) {
    testing::TemporaryDirectory root;
    VirtualClock clock;
    writeZone(root.path(), 0, "40000", {{"passive", "85000"}});
    KeptThermalZones zones(root.path().string(), clock);
    EXPECT_EQ(zones.read(), ThermalState::nominal);
    writeZone(root.path(), 0, "90000", {{"passive", "85000"}});
    EXPECT_EQ(zones.read(), ThermalState::serious);

    writeZone(root.path(), 1, "110000", {{"critical", "105000"}});
    EXPECT_EQ(zones.read(), ThermalState::serious) << "the new zone waits for the recheck";
    // The clock is virtual, so the recheck falls due without any real waiting.
    clock.advance(std::chrono::seconds(31));
    EXPECT_EQ(zones.read(), ThermalState::critical);

    // The clock stands still here. Zone 0 is still at 90000 over its 85000 trip, so the result
    // drops from critical to serious and not to nominal.
    std::filesystem::remove_all(root.path() / "sys/class/thermal/thermal_zone1");
    EXPECT_EQ(zones.read(), ThermalState::serious) << "a zone that left no longer counts";
}

TEST(SystemdUnitFileStateTest, AnswersReadAsTheFourStates) {
    EXPECT_EQ(unitFileStateFromText("enabled"), UnitFileState::enabled);
    EXPECT_EQ(unitFileStateFromText("enabled-runtime"), UnitFileState::enabled);
    EXPECT_EQ(unitFileStateFromText("masked"), UnitFileState::masked);
    EXPECT_EQ(unitFileStateFromText("disabled"), UnitFileState::disabled);
    EXPECT_EQ(unitFileStateFromText("static"), UnitFileState::disabled);
    // This machine's bus (or its absence) answers some state for an unknown unit, never a crash.
    const UnitFileState unknown = readUnitFileState("pelorix-no-such-unit.socket");
    // Only enabled is ruled out, because the other answers depend on the machine running the test.
    EXPECT_NE(unknown, UnitFileState::enabled);
}

}  // namespace
}  // namespace pelorix::platform

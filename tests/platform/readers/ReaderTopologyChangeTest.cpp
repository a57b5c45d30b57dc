// The readers keep what changes only with hardware and mounts; these tests change that topology
// under them (an interface added, renamed and removed, a mount removed, a disk plugged in, a
// processor brought on line, a sensor chip, a power supply or a graphics card coming and going) and
// check that the readers follow.
#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>
#include <filesystem>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/HwmonSensorScan.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "platform/readers/LinuxIOReportSnapshotReader.h"
#include "platform/readers/LinuxPowerSupplySource.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::readText;
using testing::writeText;

const fs::path fixtures = PELORIX_FIXTURES;

// A writable copy of a fixture tree, symbolic links kept as links.
fs::path copyOf(const fs::path& fixture, const TemporaryDirectory& into, const std::string& name) {
    const auto copy = into / name;
    // The relative links in the class folders then lead to the copy's own device folders, so a
    // value changed there shows through both paths. Followed instead, each link would become a
    // separate copy.
    fs::copy(fixture, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return copy;
}

// Knows no volume's space, so the running machine is not asked about paths such as / and /home,
// which here belong to the fixture.
class NoSpace final : public VolumeSpaceProbing {
public:
    std::optional<VolumeSpace> space(const std::string&) override { return std::nullopt; }
};

// Gives each mount an empty identity for the same reason: the devices in the fixture's mount table
// are not this machine's.
class NoIdentity final : public VolumeIdentityProbing {
public:
    VolumeIdentity identify(const MountEntry&) override { return {}; }
};

// Keeps the reader's order, so a comparison checks the order of the interfaces along with their
// names.
std::vector<std::string> namesOf(const std::vector<NetworkInterfaceSnapshot>& snapshots) {
    std::vector<std::string> names;
    for (const auto& snapshot : snapshots) names.push_back(snapshot.id.name);
    return names;
}

TEST(ReaderTopologyChangeTest, InterfacesAddedRenamedAndRemovedAreClassifiedAfresh) {
    TemporaryDirectory temporary;
    const auto sys = copyOf(fixtures / "sys/synthetic-laptop", temporary, "sys");
    const auto proc = copyOf(fixtures / "proc/synthetic-laptop", temporary, "proc");
    // The test and the reader's link callback share this list, so a change made here is in the
    // next dump the reader gets.
    auto links = std::make_shared<std::vector<RtnetlinkLink>>(
        std::vector<RtnetlinkLink>{{2, IFF_UP | IFF_RUNNING, "enp0s31f6", 10, 20}});
    LinuxNetworkInterfaceSnapshotReader reader(sys.string(), proc.string(), [links] { return *links; });
    // This first read gives the reader facts to keep; without it the later steps would have
    // nothing stale to catch.
    ASSERT_EQ(reader.read().at(0).functionalType, NetworkInterfaceFunctionalType::wired);

    // A USB Ethernet adapter appears: a new sysfs folder and a new link in the dump.
    fs::copy(sys / "class/net/enp0s31f6", sys / "class/net/enx7c10", fs::copy_options::recursive |
                                                                          fs::copy_options::copy_symlinks);
    // The capitals show that the identity is reported in lower case whatever the file holds.
    writeText(sys / "class/net/enx7c10/address", "7C:10:00:00:00:01\n");
    fs::create_directories(proc / "sys/net/ipv4/conf/enx7c10");
    links->push_back({9, IFF_UP | IFF_RUNNING, "enx7c10", 1, 2});
    auto added = reader.read();
    ASSERT_EQ(namesOf(added), (std::vector<std::string>{"enp0s31f6", "enx7c10"}));
    EXPECT_EQ(added[1].functionalType, NetworkInterfaceFunctionalType::wired);
    EXPECT_EQ(added[1].id.hardwareIdentity, "7c:10:00:00:00:01");

    // Renamed to a name sysfs does not list as a network service: no longer classified.
    (*links)[1].name = "renamed0";
    // The index is still 9, so facts kept by index alone would go on calling this interface wired.
    auto renamed = reader.read();
    ASSERT_EQ(namesOf(renamed), (std::vector<std::string>{"enp0s31f6", "renamed0"}));
    EXPECT_EQ(renamed[1].functionalType, NetworkInterfaceFunctionalType::unknown);

    // A changed hardware address is read again with the rest of the facts.
    writeText(sys / "class/net/enp0s31f6/address", "02:00:00:00:00:aa\n");
    (*links)[0].address = {0x02, 0, 0, 0, 0, 0xaa};
    // In the dump the name and index are as before and just the address differs, so that is the
    // one sign there that the kept facts are old.
    EXPECT_EQ(reader.read().at(0).id.hardwareIdentity, "02:00:00:00:00:aa");

    // Takes the renamed adapter out of the dump while the folder enx7c10 stays in sysfs: the dump
    // decides which interfaces are listed.
    links->pop_back();
    EXPECT_EQ(namesOf(reader.read()), (std::vector<std::string>{"enp0s31f6"}));
}

TEST(ReaderTopologyChangeTest, AMountRemovedAndADiskPluggedInShowInTheNextRead) {
    TemporaryDirectory temporary;
    const auto proc = copyOf(fixtures / "proc/synthetic-laptop", temporary, "proc");
    const auto sys = copyOf(fixtures / "sys/synthetic-laptop", temporary, "sys");
    LinuxDiskSnapshotReader::Options options;
    options.procRoot = proc.string();
    options.sysRoot = sys.string();
    // No mount source gets a device number from the running machine, whose own devices have
    // nothing to do with the fixture's mounts.
    options.sourceDevice = [](const std::string&) -> std::optional<DeviceNumber> { return std::nullopt; };
    options.space = std::make_shared<NoSpace>();
    options.identity = std::make_shared<NoIdentity>();
    LinuxDiskSnapshotReader reader(options);
    auto before = reader.read();
    ASSERT_EQ(before.volumes.size(), 5u);
    ASSERT_EQ(before.devices.size(), 2u);

    // The USB stick is unmounted, and the user's disk layout gains a second NVMe drive.
    auto mountinfo = readText(proc / "self/mountinfo");
    const auto stick = mountinfo.find("35 22 8:1");
    // Removes the line from its start up to and including the newline, hence the + 1; otherwise an
    // empty line would stay in the table.
    mountinfo.erase(stick, mountinfo.find('\n', stick) + 1 - stick);
    writeText(proc / "self/mountinfo", mountinfo);
    fs::create_directories(sys / "devices/pci0000:00/nvme1n1/device");
    writeText(sys / "devices/pci0000:00/nvme1n1/dev", "259:5\n");
    writeText(sys / "devices/pci0000:00/nvme1n1/removable", "0\n");
    fs::create_directory_symlink("../devices/pci0000:00/nvme1n1", sys / "block/nvme1n1");
    // After the name come reads, merged reads, sectors read and the time taken (1 0 4 0), then the
    // same for writes (1 0 8 0). diskstats counts sectors of 512 bytes whatever the disk's own
    // block size.
    writeText(proc / "diskstats", readText(proc / "diskstats") + " 259 5 nvme1n1 1 0 4 0 1 0 8 0 0 0 0\n");

    auto after = reader.read();
    std::vector<std::string> paths;
    for (const auto& volume : after.volumes) paths.push_back(volume.mountPath);
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/home", "/mnt/nas", "/mnt/sshfs"}));
    ASSERT_EQ(after.devices.size(), 3u);
    // The id holds the major number in its upper 32 bits and the minor number in the lower ones,
    // here 259 and 5. The 4 and 8 sectors are 2048 and 4096 bytes.
    EXPECT_EQ(after.devices[2], (DiskDeviceCounters{(259ULL << 32) | 5, 4 * 512, 8 * 512}));
}

TEST(ReaderTopologyChangeTest, AProcessorBroughtOnLineRegroupsTheClusters) {
    TemporaryDirectory temporary;
    const auto proc = temporary / "proc";
    const auto sys = temporary / "sys";
    // Writes the total line and then one tick line for each processor; the number of these lines
    // tells how many are on line.
    const auto statFor = [](int processors) {
        std::string text = "cpu  4 0 4 8 0 0 0 0 0 0\n";
        for (int cpu = 0; cpu < processors; ++cpu) text += "cpu" + std::to_string(cpu) + " 1 0 1 2 0 0 0 0 0 0\n";
        return text;
    };
    const auto capacity = [&](int cpu, int value) {
        writeText(sys / ("devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity"), std::to_string(value));
    };
    writeText(proc / "loadavg", "0.10 0.20 0.30 1/100 4242\n");
    writeText(proc / "stat", statFor(2));
    capacity(0, 1024);
    capacity(1, 1024);
    VirtualClock clock;
    LinuxCPUSnapshotReader reader(proc.string(), sys.string(), clock);
    // Two processors of equal capacity form one cluster without a kind, as there is nothing to
    // rank them by.
    ASSERT_EQ(reader.read().clusters, (std::vector<CPUCoreCluster>{{CPUCoreClusterKind::unspecified, 2}}));

    // Two efficient cores come on line: their tick lines appear with their capacities.
    capacity(2, 512);
    capacity(3, 512);
    // The clock has not moved, so the regrouping has to come from the new tick lines and not from
    // the periodic recheck. Capacities of 512 and 1024 split the four processors into two
    // clusters, the efficiency cores first.
    writeText(proc / "stat", statFor(4));
    EXPECT_EQ(reader.read().clusters, (std::vector<CPUCoreCluster>{{CPUCoreClusterKind::efficiency, 2},
                                                                   {CPUCoreClusterKind::performance, 2}}));

    // A capacity that changes without a processor coming or going shows within 30 seconds.
    capacity(3, 1024);
    EXPECT_EQ(reader.read().clusters.size(), 2u) << "kept until the periodic recheck";
    // Moves just past the 30 seconds. Processor 3 now has 1024 like 0 and 1, which leaves
    // processor 2 alone in the efficiency cluster.
    clock.advance(std::chrono::seconds(31));
    EXPECT_EQ(reader.read().clusters, (std::vector<CPUCoreCluster>{{CPUCoreClusterKind::efficiency, 1},
                                                                   {CPUCoreClusterKind::performance, 3}}));
}

// Names each temperature channel by chip and number, such as coretemp:1. Values are left out, so
// two lists can be compared for what is present while the readings move.
std::vector<std::string> chipsOf(const HwmonSensorScan& scan) {
    std::vector<std::string> chips;
    for (const auto& channel : scan.temperatures) chips.push_back(channel.chipName + ":" + std::to_string(channel.channel));
    return chips;
}

TEST(ReaderTopologyChangeTest, SensorChipsFollowTheirValuesAtOnceAndTheirComingAndGoingWithinTheRecheck) {
    TemporaryDirectory temporary;
    const auto sys = copyOf(fixtures / "sys/synthetic-sensors", temporary, "sys");
    VirtualClock clock;
    KeptHwmonSensors sensors(sys.string(), clock);
    const auto first = sensors.scan();
    EXPECT_EQ(first, scanHwmonSensors(sys.string())) << "the kept scan reads what a fresh one does";
    const auto before = chipsOf(first);
    ASSERT_FALSE(first.fans.empty());

    // Values move through the kept descriptors.
    const auto coretemp = sys / "devices/platform/coretemp.0/hwmon/hwmon2";
    // hwmon gives temperatures in thousandths of a degree, so 61500 is 61.5 degrees, while the fan
    // file below holds revolutions per minute as they are.
    writeText(coretemp / "temp1_input", "61500\n");
    writeText(sys / "devices/platform/nct6775.656/hwmon/hwmon3/fan1_input", "1234\n");
    // No time has passed on the clock, so the new values have to show without a recheck.
    auto moved = sensors.scan();
    const auto temperature = std::find_if(moved.temperatures.begin(), moved.temperatures.end(), [](const auto& c) {
        return c.chipName == "coretemp" && c.channel == 1;
    });
    ASSERT_NE(temperature, moved.temperatures.end());
    EXPECT_EQ(temperature->celsius, 61.5);
    EXPECT_EQ(moved.fans[0].rpm, 1234.0);

    // A driver loads a new chip, and the coretemp chip goes away.
    writeText(sys / "devices/platform/k10temp.1/hwmon/hwmon7/name", "k10temp\n");
    writeText(sys / "devices/platform/k10temp.1/hwmon/hwmon7/temp1_input", "45000\n");
    fs::create_directory_symlink("../../devices/platform/k10temp.1/hwmon/hwmon7", sys / "class/hwmon/hwmon7");
    fs::remove(sys / "class/hwmon/hwmon2");
    fs::remove_all(coretemp);
    // The list still names coretemp, whose folder is gone, and does not yet have k10temp: the
    // layout is kept as a whole.
    EXPECT_EQ(chipsOf(sensors.scan()), before) << "kept until the periodic recheck";
    clock.advance(std::chrono::seconds(31));
    const auto after = sensors.scan();
    // After a recheck the kept scan has to equal a fresh one, values included, so nothing of the
    // old layout may remain.
    EXPECT_EQ(after, scanHwmonSensors(sys.string()));
    const auto chips = chipsOf(after);
    // Equality with a fresh scan would also hold if both had missed the change, so the two chips
    // are looked for by name.
    EXPECT_NE(std::find(chips.begin(), chips.end(), "k10temp:1"), chips.end());
    EXPECT_EQ(std::find(chips.begin(), chips.end(), "coretemp:1"), chips.end());
}

TEST(ReaderTopologyChangeTest, PowerSuppliesFollowTheirValuesAtOnceAndTheirComingAndGoingWithinTheRecheck) {
    TemporaryDirectory temporary;
    const auto sys = copyOf(fixtures / "sys/laptop-battery-charging", temporary, "sys");
    const auto supplies = sys / "class/power_supply";
    VirtualClock clock;
    const LinuxPowerSupplySource source(sys.string(), clock);
    // An absent description becomes empty text, so it keeps its place in the list and fails the
    // comparison instead of being passed over.
    const auto typesOf = [](const PowerSourceList& list) {
        std::vector<std::string> types;
        for (const auto& description : list.descriptions) {
            types.push_back(description ? std::get<std::string>(description->at("Type")) : "");
        }
        return types;
    };
    auto first = source.powerSources();
    ASSERT_TRUE(first);
    ASSERT_EQ(typesOf(*first), (std::vector<std::string>{"Mains", "InternalBattery"}));

    // The adapter is pulled: status, capacity and the mains' online file move.
    writeText(supplies / "BAT0/status", "Discharging\n");
    writeText(supplies / "BAT0/capacity", "84\n");
    writeText(supplies / "AC/online", "0\n");
    // The clock stands still here too: the values are read again on each call, and just the set of
    // supplies is kept.
    auto unplugged = source.powerSources();
    ASSERT_TRUE(unplugged);
    const auto& battery = *unplugged->descriptions[1];
    EXPECT_EQ(battery.at("Current Capacity"), PowerSourceValue(84.0));
    EXPECT_EQ(battery.at("Power Source State"), PowerSourceValue(std::string("Battery Power")));
    EXPECT_EQ(battery.at("Is Charging"), PowerSourceValue(false));

    // A USB-C charger is registered and the AC adapter's supply leaves.
    writeText(supplies / "ucsi-source-psy-1/type", "USB\n");
    writeText(supplies / "ucsi-source-psy-1/online", "1\n");
    fs::remove_all(supplies / "AC");
    EXPECT_EQ(typesOf(*source.powerSources()), (std::vector<std::string>{"Mains", "InternalBattery"}))
        << "kept until the periodic recheck";
    clock.advance(std::chrono::seconds(31));
    auto replugged = source.powerSources();
    ASSERT_TRUE(replugged);
    // With the mains gone the battery moves from index 1 to index 0, where the next check looks
    // for it.
    EXPECT_EQ(typesOf(*replugged), (std::vector<std::string>{"InternalBattery", "USB"}));
    EXPECT_EQ(replugged->descriptions[0]->at("Power Source State"), PowerSourceValue(std::string("Battery Power")))
        << "discharging, whatever the charger says";
    ASSERT_TRUE(source.smartBattery());
}

TEST(ReaderTopologyChangeTest, GraphicsCardsAndEnergyZonesFollowWithinTheRecheck) {
    TemporaryDirectory temporary;
    const auto sys = copyOf(fixtures / "sys/synthetic-cpufreq-biglittle", temporary, "sys");
    VirtualClock clock(ContinuousInstant{std::chrono::seconds(8)});
    // The two readers share the tree and the clock, but each has its own selection and so keeps
    // its own layout.
    LinuxIOReportSnapshotReader graphics(gpuStatsSelection, sys.string(), clock);
    LinuxIOReportSnapshotReader energy(energyModelSelection, sys.string(), clock);
    ASSERT_EQ(graphics.snapshot().channels.size(), 1u);
    ASSERT_DOUBLE_EQ(*energy.snapshot().channels.at(0).energyJoules, 42.5);

    // Counters move through the kept descriptors.
    writeText(sys / "class/drm/card0/gt/gt0/rc6_residency_ms", "6000\n");
    // The zone's file counts microjoules, so 43500000 is 43.5 J. The residency file counts
    // milliseconds, and its 6000 is reported in microseconds as 6'000'000.
    writeText(sys / "class/powercap/intel-rapl:0:0/energy_uj", "43500000\n");
    EXPECT_EQ(graphics.snapshot().channels.at(0).states.at(0), (IOReportStateResidency{"IDLE", 6'000'000}));
    EXPECT_DOUBLE_EQ(*energy.snapshot().channels.at(0).energyJoules, 43.5);

    // A second card is plugged in.
    writeText(sys / "class/drm/card1/gt/gt0/rc6_residency_ms", "1000\n");
    EXPECT_EQ(graphics.snapshot().channels.size(), 1u) << "kept until the periodic recheck";
    // The reader first looked at 8 s, so at 39 s the 30 seconds are over and the cards are listed
    // again.
    clock.advance(std::chrono::seconds(31));
    const auto cards = graphics.snapshot().channels;
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].name, "card1");
}

// A machine without a group's source answers "unsupported" every tick: as a value, and from the
// kept empty layout, until the recheck finds the source that a driver has since brought.
TEST(ReaderTopologyChangeTest, AnAbsentSourceIsReportedWithoutAThrowAndPickedUpAtTheRecheck) {
    // One channel group, the files that make up its source, and the name its first channel has
    // once they exist.
    struct Row {
        IOReportChannelSelection selection;
        std::vector<std::pair<std::string, std::string>> files;  // the source that appears
        std::string firstChannel;
    };
    // The channel names come about in different ways: a lone cpufreq policy is called PCPU, an
    // energy zone named package-0 becomes CPU Energy, and a graphics card keeps the name of its
    // folder.
    const Row rows[] = {
        {cpuStatsSelection,
         {{"devices/system/cpu/cpufreq/policy0/related_cpus", "0-1\n"},
          {"devices/system/cpu/cpufreq/policy0/stats/time_in_state", "800000 100\n1600000 50\n"}},
         "PCPU"},
        {gpuStatsSelection, {{"class/drm/card0/gt/gt0/rc6_residency_ms", "1000\n"}}, "card0"},
        {energyModelSelection,
         {{"class/powercap/intel-rapl:0/name", "package-0\n"}, {"class/powercap/intel-rapl:0/energy_uj", "5000000\n"}},
         "CPU Energy"},
    };
    for (const auto& row : rows) {
        // Each row has its own tree, clock and reader, so files written for one row cannot make
        // another row's source appear.
        TemporaryDirectory temporary;
        const auto sys = copyOf(fixtures / "sys/amd64-8core-vm", temporary, "sys");
        VirtualClock clock(ContinuousInstant{std::chrono::seconds(8)});
        LinuxIOReportSnapshotReader reader(row.selection, sys.string(), clock);
        IOReportSnapshotResult absent;
        EXPECT_NO_THROW(absent = reader.trySnapshot()) << row.selection.group;
        ASSERT_FALSE(absent.snapshot) << row.selection.group;
        ASSERT_TRUE(absent.error);
        EXPECT_EQ(absent.error->kind(), IOReportReaderErrorKind::unsupportedArchitecture);
        // Comes between the first look and the recheck, so it is answered from the same kept
        // absence as the call above.
        EXPECT_THROW(reader.snapshot(), IOReportReaderError) << "the throwing form keeps its error";

        for (const auto& [file, text] : row.files) writeText(sys / file, text);
        // The clock started at 8 s and now stands at 37 s, one second before the recheck is due.
        clock.advance(std::chrono::seconds(29));
        EXPECT_FALSE(reader.trySnapshot().snapshot) << row.selection.group << ": the absence is kept until the recheck";
        // At 39 s the recheck is due. It is counted from when the layout was read and not from the
        // last call; otherwise the call at 37 s would have put it off.
        clock.advance(std::chrono::seconds(2));
        const auto found = reader.trySnapshot();
        ASSERT_TRUE(found.snapshot) << row.selection.group;
        EXPECT_FALSE(found.error);
        EXPECT_EQ(found.snapshot->channels.at(0).name, row.firstChannel);
    }
}

}  // namespace
}  // namespace pelorix::platform

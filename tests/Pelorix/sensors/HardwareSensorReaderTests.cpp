#include <gtest/gtest.h>

#include <deque>

#include "Pelorix/readers/ReaderError.h"
#include "Pelorix/sensors/HardwareSensorReader.h"

namespace pelorix {
namespace {

// Hands out queued snapshots; an empty queue fails the read.
class QueuedIOReportReader final : public IOReportSnapshotReading {
public:
    std::deque<IOReportSnapshot> snapshots;
    int consumers = 0;

    IOReportSnapshot snapshot() override {
        if (snapshots.empty()) throw IOReportReaderError(IOReportReaderErrorKind::sampleUnavailable, 0);
        auto next = snapshots.front();
        snapshots.pop_front();
        return next;
    }
    void addConsumer() override { ++consumers; }
    void removeConsumer() override { --consumers; }
};

IOReportChannelSnapshot cpuChannel(std::string name, std::uint64_t idle, std::uint64_t low, std::uint64_t high) {
    return {"CPU Stats", "CPU Complex Performance States", std::move(name), {{"IDLE", idle}, {"V0", low}, {"V1", high}},
            std::vector<double>{600, 1200}, std::nullopt};
}

IOReportChannelSnapshot gpuChannel(std::string name, std::vector<IOReportStateResidency> states,
                                   std::vector<double> table) {
    return {"GPU Stats", "GPU Performance States", std::move(name), std::move(states), std::move(table), std::nullopt};
}

IOReportChannelSnapshot energy(std::string name, double joules) {
    return {"Energy Model", "", std::move(name), {}, std::nullopt, joules};
}

struct Rig {
    QueuedIOReportReader cpu, gpu, power;
    std::int64_t now = 10000;
    HardwareSensorReader reader{cpu, gpu, power, std::nullopt, [this] { return now; }};

    std::vector<SensorMeasurement> read() {
        std::lock_guard guard(reader.lock());
        return reader.readMeasurements();
    }
};

std::vector<std::string> ids(const std::vector<SensorMeasurement>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id);
    return result;
}

TEST(HardwareSensorReader, RatesBetweenTwoSnapshots) {
    Rig rig;
    rig.cpu.snapshots = {{{cpuChannel("ECPU", 0, 0, 0), cpuChannel("PCPU", 0, 0, 0)}, 7000},
                         {{cpuChannel("ECPU", 100, 300, 0), cpuChannel("PCPU", 0, 0, 300)}, 10000}};
    rig.gpu.snapshots = {{{gpuChannel("GPU0", {{"OFF", 0}, {"P1", 0}, {"P2", 0}}, {400, 1200})}, 7000},
                         {{gpuChannel("GPU0", {{"OFF", 50}, {"P1", 100}, {"P2", 300}}, {400, 1200})}, 10000}};
    rig.power.snapshots = {{{energy("CPU Energy", 1), energy("GPU Energy", 5)}, 7000},
                           {{energy("CPU Energy", 10), energy("GPU Energy", 4)}, 10000}};
    rig.now = 7000;
    const auto first = rig.read();
    EXPECT_EQ(ids(first), (std::vector<std::string>{"frequency:cpu:efficiency", "frequency:cpu:performance",
                                                    "frequency:gpu", "power:CPU Energy", "power:GPU Energy"}));
    for (const auto& row : first) {
        EXPECT_EQ(row.value, std::nullopt) << row.id;
        EXPECT_EQ(row.intervalMilliseconds, std::nullopt) << row.id;
    }

    rig.now = 10000;
    const auto second = rig.read();
    EXPECT_NEAR(*second[0].value, 0.6, 1e-9);
    EXPECT_EQ(second[0].name, "CPU Efficiency");
    EXPECT_EQ(second[0].intervalMilliseconds, 3000);
    EXPECT_NEAR(*second[1].value, 1.2, 1e-9);
    EXPECT_NEAR(*second[2].value, (100 * 400 + 300 * 1200) / 400.0 / 1000, 1e-9);
    EXPECT_NEAR(*second[3].value, 3.0, 1e-9) << "9 J over 3 s";
    EXPECT_EQ(second[3].sourceIDs, (std::vector<std::string>{"Energy Model/CPU Energy"}));
    EXPECT_EQ(second[4].value, std::nullopt) << "a counter that ran backwards";

    // The processor source fails from now on: its rows stay, unavailable, captured now.
    rig.now = 13000;
    const auto third = rig.read();
    EXPECT_EQ(third.size(), 5u);
    EXPECT_EQ(third[0].value, std::nullopt);
    EXPECT_EQ(third[0].capturedAt, 13000);
}

TEST(HardwareSensorReader, GraphicsClockCases) {
    struct Case {
        const char* what;
        std::vector<IOReportStateResidency> before, after;
        std::optional<double> gigahertz;
    };
    const Case cases[] = {
        {"only idle residency", {{"IDLE", 0}, {"Off", 0}, {"down", 0}, {"P1", 5}, {"P2", 5}},
         {{"IDLE", 10}, {"Off", 10}, {"down", 10}, {"P1", 5}, {"P2", 5}}, 0.4},
        {"no residency change", {{"IDLE", 0}, {"P1", 5}, {"P2", 5}}, {{"IDLE", 0}, {"P1", 5}, {"P2", 5}}, std::nullopt},
        {"counter ran backwards", {{"IDLE", 9}, {"P1", 5}, {"P2", 5}}, {{"IDLE", 1}, {"P1", 6}, {"P2", 5}}, std::nullopt},
        {"more active states than entries", {{"P0", 0}, {"P1", 0}, {"P2", 0}}, {{"P0", 1}, {"P1", 1}, {"P2", 1}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.gpu.snapshots = {{{gpuChannel("G", c.before, {400, 1200})}, 1000},
                             {{gpuChannel("G", c.after, {400, 1200})}, 4000}};
        rig.read();
        const auto rows = rig.read();
        ASSERT_EQ(rows.size(), 1u) << c.what;
        if (c.gigahertz) {
            ASSERT_TRUE(rows[0].value) << c.what;
            EXPECT_NEAR(*rows[0].value, *c.gigahertz, 1e-9) << c.what;
        } else {
            EXPECT_EQ(rows[0].value, std::nullopt) << c.what;
        }
    }

    Rig two;
    two.gpu.snapshots = {
        {{gpuChannel("A", {{"IDLE", 0}, {"P1", 0}, {"P2", 0}}, {800, 1200}), gpuChannel("B", {{"IDLE", 0}, {"P1", 0}, {"P2", 0}}, {800, 1200})}, 1000},
        {{gpuChannel("A", {{"IDLE", 0}, {"P1", 0}, {"P2", 5}}, {800, 1200}), gpuChannel("B", {{"IDLE", 0}, {"P1", 5}, {"P2", 0}}, {800, 1200})}, 4000}};
    two.read();
    EXPECT_NEAR(*two.read()[0].value, 1.2, 1e-9) << "the highest channel";
}

TEST(HardwareSensorReader, CachedRepeatAndStaleRows) {
    Rig rig;
    rig.power.snapshots = {{{energy("CPU Energy", 1)}, 1000}, {{energy("CPU Energy", 4)}, 4000},
                           {{energy("CPU Energy", 4)}, 4000}};
    rig.now = 4000;
    rig.read();
    const auto measured = rig.read();
    ASSERT_TRUE(measured[0].value);
    EXPECT_EQ(rig.read(), measured) << "the shared reader's cached snapshot reuses the rows";

    // A row captured 6001 ms before the second clock reading is no longer fresh.
    Rig slow;
    slow.power.snapshots = {{{energy("CPU Energy", 1)}, 0}, {{energy("CPU Energy", 4)}, 3000}};
    slow.read();
    slow.now = 9001;
    EXPECT_EQ(slow.read()[0].value, std::nullopt);
}

TEST(HardwareSensorReader, FreshCopyAndFinishForgetEverything) {
    Rig rig;
    rig.reader.beginSampling();
    EXPECT_EQ(rig.cpu.consumers, 1);
    rig.power.snapshots = {{{energy("CPU Energy", 1)}, 1000}};
    EXPECT_EQ(rig.read().size(), 1u);
    rig.reader.finishSampling();
    EXPECT_EQ(rig.power.consumers, 0);
    EXPECT_TRUE(rig.read().empty()) << "a finished run remembers no rows";
    auto copy = rig.reader.makeFreshCopy();
    std::lock_guard guard(copy.lock());
    EXPECT_TRUE(copy.readMeasurements().empty());
}

}  // namespace
}  // namespace pelorix

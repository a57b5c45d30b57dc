/*
 * Checks how sensor rows are kept over time and how two engines' results become one state.
 * SensorHistoryStore is fed rows at chosen clock times and must keep, drop or restart a series.
 * SensorsSampling::merged then gets a temperature state, hardware rows and a time, and must blank
 * what is too old, impossible or stamped ahead of that time. The last test runs the same merge
 * through a started SensorsSampling, with two hand-driven engines in place of real ones, and
 * checks that publishing ends at stop.
 */
#include <gtest/gtest.h>

#include "Pelorix/sensors/SensorHistoryStore.h"
#include "Pelorix/sensors/SensorsSampling.h"

namespace pelorix {
namespace {

// Name, section and explanation are the same on each call, so two rows with one id share a
// definition unless the test passes other sources. Tests that need a power row change the section
// afterwards.
SensorMeasurement measured(std::string id, std::int64_t capturedAt, std::optional<double> value,
                           std::vector<std::string> sources = {"s"}) {
    SensorMeasurement m;
    m.id = std::move(id);
    m.name = "Name";
    m.section = SensorSection::temperature;
    m.value = value;
    m.sourceIDs = std::move(sources);
    m.explanation = "E.";
    m.capturedAt = capturedAt;
    return m;
}

TEST(SensorHistory, OnePointPerCaptureWithinTheWindow) {
    SensorHistoryStore store;
    const std::vector<SensorMeasurement> first{measured("a", 20000, 40), measured("b", 19999, std::nullopt)};
    store.record(first, 20000);
    EXPECT_EQ(store.points("a"), (std::vector<SensorHistoryPoint>{{20000, 40, std::nullopt}}));
    EXPECT_EQ(store.points("b").size(), 1u) << "an unavailable reading is a point too";
    // The store is copied so that the repeat can be compared as a whole, which would also reveal a
    // change to a series other than "a".
    const auto before = store;
    store.record(first, 20000);
    EXPECT_EQ(store, before) << "the same capture times add nothing";

    store.record({measured("a", 10000, 41)}, 30000);
    EXPECT_EQ(store.points("a").size(), 1u) << "an older capture is not appended";

    // Recording at 200000 puts the cutoff at 20000, a window of 180000 ms: the point at 20000 is
    // exactly on it and stays, the one at 19999 falls out.
    store.record({measured("a", 200000, 42)}, 200000);
    EXPECT_EQ(store.points("a").size(), 2u) << "a point exactly at the cutoff stays";
    EXPECT_TRUE(store.points("b").empty()) << "19999 is older than the cutoff and its series goes";
    EXPECT_TRUE(store.points("never").empty());

    // Here the cutoff is 23000, so ageing alone would still leave the point from 200000. That it
    // is gone too shows that the added source "t" restarted the series.
    store.record({measured("a", 203000, 43, {"s", "t"})}, 203000);
    EXPECT_EQ(store.points("a"), (std::vector<SensorHistoryPoint>{{203000, 43, std::nullopt}}))
        << "a changed definition restarts the series";
}

TEST(SensorsMerge, AgesRowsAndTheCaptureStamp) {
    const std::int64_t now = 100000;
    auto power = measured("power:CPU Energy", now - 6000, 12);
    power.section = SensorSection::power;
    auto stalePower = power;
    stalePower.id = "power:GPU Energy";
    // One millisecond past the age at which the row above is still fresh. The interval is set so
    // that the test can see it cleared along with the value.
    stalePower.capturedAt = now - 6001;
    stalePower.intervalMilliseconds = 3000;
    auto drive = measured("disk-temperature:ab", now - 30000, 38);
    auto future = measured("frequency:gpu", now + 1, 1.2);
    auto zeroInterval = measured("frequency:cpu:performance", now, 3.0);
    zeroInterval.intervalMilliseconds = 0;
    auto longInterval = zeroInterval;
    longInterval.id = "frequency:cpu:efficiency";
    longInterval.intervalMilliseconds = 7000;
    // The same number, 150, is given once as a temperature and once as watts, because the upper
    // limit must apply to temperatures and leave power alone.
    auto hot = measured("hot", now, 150);
    auto watts = power;
    watts.id = "power:watts";
    watts.value = 150;
    auto summary = measured("summary:x", now - 7000, 50);
    // The coverage lets the test see that a stale summary reports no readable source but keeps its
    // total: 3/4 becomes 0/4.
    summary.coverage = SensorCoverage{3, 4};

    TemperatureSensorSnapshot snapshot;
    snapshot.sensors = {{"t", "T", TemperatureSensorCategory::cpu, 50, std::nullopt, std::nullopt}};
    snapshot.fans = {{"smc:F0", "Fan", 1000, 500, 2000}};
    snapshot.capture = FanControlSampleCapture{3, now - 14999};
    snapshot.additionalMeasurements = {summary};

    // The snapshot's own additional rows come first and the hardware rows follow in the order
    // given, so rows[0] is the summary and rows[1] to rows[8] match the list. A blanked row stays
    // in its place.
    const auto merged = SensorsSampling::merged(
        SensorsState::known(snapshot), {power, stalePower, drive, future, zeroInterval, longInterval, hot, watts}, now);
    const auto& rows = merged.snapshot()->additionalMeasurements;
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].value, std::nullopt);
    EXPECT_EQ(rows[0].coverage, (SensorCoverage{0, 4}));
    EXPECT_EQ(rows[0].capturedAt, now);
    EXPECT_EQ(rows[1].value, 12) << "6000 ms old is fresh";
    EXPECT_EQ(rows[2].value, std::nullopt) << "6001 ms old is stale";
    // A blanked row is stamped with the merge time, not with its old capture time.
    EXPECT_EQ(rows[2].capturedAt, now);
    EXPECT_EQ(rows[2].intervalMilliseconds, std::nullopt);
    EXPECT_EQ(rows[3].value, 38) << "a drive stays fresh for 30 s";
    EXPECT_EQ(rows[4].value, std::nullopt) << "captured in the future";
    EXPECT_EQ(rows[5].value, std::nullopt) << "zero interval";
    EXPECT_EQ(rows[6].value, std::nullopt) << "interval longer than the limit";
    EXPECT_EQ(rows[7].value, std::nullopt) << "150 °C";
    EXPECT_EQ(rows[8].value, 150) << "150 W";
    EXPECT_EQ(merged.snapshot()->capture, snapshot.capture) << "14999 ms old";
    EXPECT_EQ(merged.snapshot()->sensors, snapshot.sensors);

    // One millisecond older than the capture accepted above. A stale capture takes the readings
    // with it, but the sensors and fans remain as named entries without values.
    snapshot.capture = FanControlSampleCapture{3, now - 15000};
    const auto stale = SensorsSampling::merged(SensorsState::known(snapshot), {}, now);
    EXPECT_EQ(stale.snapshot()->capture, std::nullopt);
    EXPECT_EQ(stale.snapshot()->sensors[0].celsius, std::nullopt);
    EXPECT_EQ(stale.snapshot()->sensors[0].id, "t");
    EXPECT_EQ(stale.snapshot()->fans[0], (Fan{"smc:F0", "Fan", std::nullopt, std::nullopt, std::nullopt}));
    // A negative stamp and one ahead of the clock are refused just like one that is too old.
    for (std::int64_t stamp : {std::int64_t{-1}, now + 1}) {
        snapshot.capture = FanControlSampleCapture{3, stamp};
        EXPECT_EQ(SensorsSampling::merged(SensorsState::known(snapshot), {}, now).snapshot()->capture, std::nullopt);
    }
}

TEST(SensorsMerge, TemperatureStateDecidesTheCase) {
    const std::vector<SensorMeasurement> hardware{measured("disk-temperature:a", 0, 30)};
    // An unsupported state wins even when hardware rows exist. A collecting state gives way to
    // them and becomes a known snapshot without sensors or a capture.
    EXPECT_EQ(SensorsSampling::merged(SensorsState::unsupported(), hardware, 0), SensorsState::unsupported());
    EXPECT_EQ(SensorsSampling::merged(SensorsState::collecting(), {}, 0), SensorsState::collecting());
    EXPECT_EQ(SensorsSampling::merged(SensorsState::unavailable(), {}, 0), SensorsState::unavailable());
    const auto onlyHardware = SensorsSampling::merged(SensorsState::collecting(), hardware, 0);
    ASSERT_NE(onlyHardware.snapshot(), nullptr);
    EXPECT_TRUE(onlyHardware.snapshot()->sensors.empty());
    EXPECT_EQ(onlyHardware.snapshot()->additionalMeasurements.size(), 1u);
    EXPECT_EQ(onlyHardware.snapshot()->capture, std::nullopt);
}

// A sampling whose deliveries the test makes by hand.
template <typename State>
class ManualSampling final : public ModuleSampling<State> {
public:
    explicit ManualSampling(State placeholder) : placeholder_(std::move(placeholder)) {}
    State placeholderState() const override { return placeholder_; }
    // The callback is kept here, so deliver must not be called before start.
    void start(typename ModuleSampling<State>::Publish publish) override { publish_ = std::move(publish); }
    // It counts the call but keeps publish_, so the test can still deliver after a stop and see
    // whether SensorsSampling drops the state.
    void stop() override { ++stops; }
    void deliver(const State& state) { publish_(state); }
    int stops = 0;

private:
    State placeholder_;
    typename ModuleSampling<State>::Publish publish_;
};

TEST(SensorsSamplingRun, MergesBothEnginesAndDropsLateDeliveries) {
    auto temperatures = std::make_unique<ManualSampling<SensorsState>>(SensorsState::collecting());
    auto hardware = std::make_unique<ManualSampling<std::vector<SensorMeasurement>>>(std::vector<SensorMeasurement>{});
    // The raw pointers are taken before ownership moves into SensorsSampling, and they stay usable
    // only while that object keeps its engines.
    auto* t = temperatures.get();
    auto* h = hardware.get();
    SensorsSampling sampling(std::move(temperatures), std::move(hardware), [] { return std::int64_t{1000}; });
    std::vector<SensorsState> published;
    sampling.start([&](const SensorsState& state) { published.push_back(state); });
    // The fixed clock also says 1000, so this row has age zero and is fresh. The temperature
    // engine has delivered nothing yet, and the row alone is enough for a known state.
    h->deliver({measured("disk-temperature:a", 1000, 30)});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].kind(), SensorsState::Kind::known);
    t->deliver(SensorsState::unsupported());
    EXPECT_EQ(published.back(), SensorsState::unsupported());

    auto staleTemperature = t;
    sampling.stop();
    EXPECT_EQ(t->stops, 2);
    staleTemperature->deliver(SensorsState::collecting());
    EXPECT_EQ(published.size(), 2u) << "nothing is published after stop";
}

}  // namespace
}  // namespace pelorix

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModuleSampling.h"
#include "Pelorix/sensors/HardwareSensorReader.h"
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"
#include "Pelorix/sensors/TemperatureSensorSnapshotReading.h"
#include "platform/Clock.h"

namespace pelorix {

// The clock of every capture time in the sensors module and of fan control: whole milliseconds of
// the continuous clock, which keeps counting through suspend.
std::int64_t monotonicMilliseconds();

// Reads the temperature source. Each run starts from a new reader, so nothing of an earlier
// run's source survives.
struct TemperatureSensorSampler {
    using State = SensorsState;
    using MakeReader = std::function<std::shared_ptr<TemperatureSensorSnapshotReading>()>;

    MakeReader makeReader;
    std::shared_ptr<TemperatureSensorSnapshotReading> snapshotReader;

    static platform::ContinuousDuration interval() { return std::chrono::seconds(3); }
    static SensorsState placeholderState() { return SensorsState::collecting(); }
    void prepare();
    SensorsState sample();
    void finish();
};

// Reads the clocks, power and drive temperatures. Each run starts from a fresh copy of the reader.
struct HardwareSensorSampler {
    using State = std::vector<SensorMeasurement>;

    std::shared_ptr<HardwareSensorReader> reader;

    static platform::ContinuousDuration interval() { return std::chrono::seconds(3); }
    static State placeholderState() { return {}; }
    void prepare();
    State sample();
    void finish();
};

// The module's one sampling towards the framework: runs the temperature and the hardware
// engines together and publishes, whenever either delivers, one merged state in which the
// hardware rows travel as the snapshot's additional measurements. Main thread only.
class SensorsSampling final : public ModuleSampling<SensorsState> {
public:
    using Now = std::function<std::int64_t()>;

    static constexpr std::int64_t freshnessMilliseconds = 6000;
    static constexpr std::int64_t driveFreshnessMilliseconds = 30000;
    static constexpr std::int64_t captureStampLimitMilliseconds = 14999;

    SensorsSampling(std::unique_ptr<ModuleSampling<SensorsState>> temperatures,
                    std::unique_ptr<ModuleSampling<std::vector<SensorMeasurement>>> hardware, Now now)
        : temperatures_(std::move(temperatures)), hardware_(std::move(hardware)), now_(std::move(now)),
          alive_(std::make_shared<bool>(true)) {}
    ~SensorsSampling() override { *alive_ = false; }
    SensorsSampling(const SensorsSampling&) = delete;
    SensorsSampling& operator=(const SensorsSampling&) = delete;

    SensorsState placeholderState() const override { return SensorsState::collecting(); }
    void start(Publish publish) override;
    void stop() override;

    void receiveTemperature(const SensorsState& state, std::uint64_t generation);
    void receiveHardware(const std::vector<SensorMeasurement>& measurements, std::uint64_t generation);

    // The merged state of the two latest results at now: stale rows and a stale capture stamp
    // lose their values.
    static SensorsState merged(const SensorsState& temperature, const std::vector<SensorMeasurement>& hardware,
                               std::int64_t now);

private:
    void publishMerged();

    std::unique_ptr<ModuleSampling<SensorsState>> temperatures_;
    std::unique_ptr<ModuleSampling<std::vector<SensorMeasurement>>> hardware_;
    Now now_;
    SensorsState latestTemperature_ = SensorsState::collecting();
    std::vector<SensorMeasurement> latestHardware_;
    Publish update_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace pelorix

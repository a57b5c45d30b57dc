#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/CPUFrequency.h"
#include "Pelorix/readers/IOReportSnapshot.h"
#include "Pelorix/sensors/DiskTemperatureReader.h"

namespace pelorix {

// Processor clocks per cluster kind, the graphics clock, processor and graphics power, and the
// drive temperatures, as measurement rows sorted by identifier. Clocks and power are rates
// between two snapshots of the same counters; a row that appeared once in a sampling run stays,
// unavailable, while its source gives nothing. The caller holds lock() around a read.
class HardwareSensorReader final {
public:
    using Now = std::function<std::int64_t()>;

    static constexpr std::int64_t freshnessMilliseconds = 6000;
    static constexpr std::int64_t driveFreshnessMilliseconds = 30000;

    HardwareSensorReader(IOReportSnapshotReading& cpu, IOReportSnapshotReading& gpu, IOReportSnapshotReading& energy,
                         std::optional<DiskTemperatureReader> disks, Now now)
        : cpu_(&cpu), gpu_(&gpu), energy_(&energy), disks_(std::move(disks)), now_(std::move(now)) {}

    std::mutex& lock() { return *lock_; }

    std::vector<SensorMeasurement> readMeasurements();
    // A reader over the same sources and clock with nothing remembered and a lock of its own.
    HardwareSensorReader makeFreshCopy() const;
    // Registers with the three shared counter readers; called when a sampling run starts.
    void beginSampling();
    // Drops the registrations, then forgets everything under the lock.
    void finishSampling();
    // Caller holds the lock.
    void reset();

    // The clock of one graphics channel over the interval since the previous graphics snapshot.
    std::optional<double> gpuChannelGigahertz(const IOReportChannelSnapshot& channel, std::int64_t capturedAt) const;

private:
    enum class Source { cpu, gpu, energy };

    void appendSource(Source source, std::int64_t now, std::vector<SensorMeasurement>& rows);
    void appendProcessorRows(const IOReportSnapshot& snapshot, std::int64_t capture,
                             std::optional<std::int64_t> interval, std::vector<SensorMeasurement>& rows);
    void appendGraphicsRow(const IOReportSnapshot& snapshot, std::int64_t capture,
                           std::optional<std::int64_t> interval, std::vector<SensorMeasurement>& rows) const;
    void appendPowerRows(const IOReportSnapshot& snapshot, std::int64_t capture, std::optional<std::int64_t> interval,
                         std::vector<SensorMeasurement>& rows) const;
    std::optional<IOReportSnapshot>& previous(Source source);
    IOReportSnapshotReading& reader(Source source) const;
    static bool belongsTo(Source source, const SensorMeasurement& row);

    std::unique_ptr<std::mutex> lock_ = std::make_unique<std::mutex>();
    IOReportSnapshotReading* cpu_;
    IOReportSnapshotReading* gpu_;
    IOReportSnapshotReading* energy_;
    std::optional<DiskTemperatureReader> disks_;
    Now now_;
    CPUFrequencyModel cpuModel_;
    std::optional<IOReportSnapshot> previousCPU_;
    std::optional<IOReportSnapshot> previousGPU_;
    std::optional<IOReportSnapshot> previousEnergy_;
    std::map<std::string, SensorMeasurement> known_;
};

}  // namespace pelorix

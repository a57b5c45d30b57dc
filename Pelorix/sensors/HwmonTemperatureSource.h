#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Pelorix/sensors/DiskTemperatureReader.h"
#include "Pelorix/sensors/TemperatureSensorSnapshotReading.h"
#include "platform/readers/HwmonSensorScan.h"

namespace pelorix {

// The temperature source of a Linux machine: the hardware-monitoring chips and thermal zones.
// Raw sensors are named "hwmon:<chip>@<device>:temp<N>" or "thermal:<type>", the same on every
// boot; fans are numbered "smc:F0" … "smc:F9" in device order. Drive chips are left to the
// drive temperature reader. A machine without any chip, fan or zone is unsupported.
class HwmonTemperatureSensorSnapshotReader final : public TemperatureSensorSnapshotReading {
public:
    using Scan = std::function<platform::HwmonSensorScan()>;
    using Now = std::function<std::int64_t()>;

    HwmonTemperatureSensorSnapshotReader(Scan scan, Now now) : scan_(std::move(scan)), now_(std::move(now)) {}

    std::mutex& lock() override { return lock_; }
    TemperatureSensorSnapshot readSnapshot() override;
    TemperatureSensorSnapshotResult tryReadSnapshot() override;
    void resetSession() override { sequence_ = 0; }

    // The snapshot a scan gives (capture not set).
    static TemperatureSensorSnapshot snapshotOf(const platform::HwmonSensorScan& scan);

private:
    std::mutex lock_;
    Scan scan_;
    Now now_;
    std::int64_t sequence_ = 0;
};

// The drives of a scan as the drive temperature reader sees them.
std::vector<DiskTemperatureDevice> diskTemperatureDevices(const std::vector<platform::DriveTemperatureSource>& drives);

}  // namespace pelorix

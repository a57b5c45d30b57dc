#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Pelorix/readers/ReaderError.h"

namespace pelorix {

namespace platform {
class PowerSourceProviding;
}

enum class BatteryChargingState { charging, onBattery, charged, notCharging };
enum class BatteryCondition { normal, serviceRecommended };

// One reading of the machine's internal battery.
struct BatterySample {
    std::int32_t currentCapacity = 0;  // in the power source's units; the charge is current over maximum
    std::int32_t maximumCapacity = 0;
    BatteryChargingState chargingState = BatteryChargingState::onBattery;
    std::optional<std::int32_t> estimatedMinutesRemaining;  // to full while charging, to empty on battery
    std::optional<std::int32_t> cycleCount;
    std::optional<BatteryCondition> condition;

    // Capacities consistent, and no negative estimate or cycle count.
    bool isValid() const;
    // Current over maximum capacity; 0 without a maximum.
    double chargeFraction() const;

    friend bool operator==(const BatterySample&, const BatterySample&) = default;
};

enum class BatterySnapshotErrorKind { unreadablePowerSource, malformedBattery };
std::string_view describe(BatterySnapshotErrorKind kind);
using BatterySnapshotError = ReaderError<BatterySnapshotErrorKind>;

// One reading of the battery per call. None means the machine has no present internal battery;
// information that cannot be read or makes no sense throws BatterySnapshotError. Any thread.
class BatterySnapshotReading {
public:
    virtual ~BatterySnapshotReading() = default;
    virtual std::optional<BatterySample> read() const = 0;
};

// The battery from the system's power-source descriptions, read with strict rules: a value of the
// wrong type counts as missing. Keeps nothing between reads.
class PowerSourceBatterySnapshotReader final : public BatterySnapshotReading {
public:
    explicit PowerSourceBatterySnapshotReader(std::shared_ptr<const platform::PowerSourceProviding> source);
    std::optional<BatterySample> read() const override;

private:
    std::shared_ptr<const platform::PowerSourceProviding> source_;
};

}  // namespace pelorix

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelorix/sensors/SensorMeasurement.h"

namespace pelorix {

// A drive that may report its temperature.
struct DiskTemperatureDevice {
    enum class SMARTKind { nvme, ata };

    std::uint64_t registryID = 0;             // the block device's number, unique for this boot
    std::optional<std::string> persistentID;  // "product:serial" (or world wide name) when known
    std::string name = "Disk";                // the product name
    std::optional<SMARTKind> smartKind;       // none when the drive reports no temperature
    std::string temperatureSource;            // where the platform reads the temperature

    friend bool operator==(const DiskTemperatureDevice&, const DiskTemperatureDevice&) = default;
};

// One temperature row per drive, read at most every 30 seconds; between reads the cached row is
// returned, and a drive that goes away or stops reporting keeps its row, unavailable, for the
// rest of the sampling run. Runs under the hardware reader's lock.
class DiskTemperatureReader final {
public:
    using Enumerate = std::function<std::optional<std::vector<DiskTemperatureDevice>>()>;
    using Temperature = std::function<std::optional<double>(const DiskTemperatureDevice&)>;

    static constexpr std::int64_t readPeriodMilliseconds = 30000;

    DiskTemperatureReader(Enumerate enumerate, Temperature temperature)
        : enumerate_(std::move(enumerate)), temperature_(std::move(temperature)) {}

    // The drive rows sorted by identifier.
    std::vector<SensorMeasurement> measurements(std::int64_t now);
    // A reader with the same functions and nothing cached.
    DiskTemperatureReader freshCopy() const { return DiskTemperatureReader(enumerate_, temperature_); }
    void reset() {
        known_.clear();
        nextRead_.clear();
    }

    // "disk-temperature:" and the SHA-256 of the drive's identity in hexadecimal.
    static std::string sensorID(const DiskTemperatureDevice& device);

private:
    SensorMeasurement newRow(const std::string& id, const DiskTemperatureDevice& device,
                             std::optional<double> celsius, std::int64_t now) const;
    std::vector<SensorMeasurement> sortedRows() const;
    // sensorID, remembered per drive: a digest on every tick for the same drives is wasted work.
    const std::string& idOf(const DiskTemperatureDevice& device);

    Enumerate enumerate_;
    Temperature temperature_;
    std::map<std::string, SensorMeasurement> known_;
    std::map<std::string, std::int64_t> nextRead_;
    std::map<std::pair<std::optional<std::string>, std::uint64_t>, std::string> ids_;
};

// A SHA-256 digest as 32 two-digit lowercase hexadecimal texts, one per byte.
std::vector<std::string> hexDigitPairs(const std::array<std::uint8_t, 32>& digest);

}  // namespace pelorix

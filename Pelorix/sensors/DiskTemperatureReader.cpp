/*
 * Keeps one temperature row per drive, using one supplied function to list the drives and another
 * to read a drive. measurements works by hashed identifier: known_ holds the latest rows,
 * nextRead_ the time from which a drive may be read again, and ids_ the identifiers already
 * computed. Rows are replaced or marked unavailable as drives change, and reset is what removes
 * them.
 */
#include "Pelorix/sensors/DiskTemperatureReader.h"

#include <set>

#include "platform/Sha256.h"

namespace pelorix {

namespace {

const std::string nvmeExplanation =
    "NVMe S.M.A.R.T. composite device temperature, converted from kelvin. Refreshed every 30 seconds.";
const std::string ataExplanation =
    "ATA S.M.A.R.T. temperature attribute 194. Refreshed every 30 seconds; enclosure support varies.";
const std::string noIdentitySuffix =
    " No persistent device identity is available, so this reading cannot be saved as the Menu Bar Sensor.";

}  // namespace

std::vector<std::string> hexDigitPairs(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> pairs;
    pairs.reserve(digest.size());
    for (auto byte : digest) pairs.push_back({digits[byte >> 4], digits[byte & 0xF]});
    return pairs;
}

std::string DiskTemperatureReader::sensorID(const DiskTemperatureDevice& device) {
    // The prefix marks identities built from the boot-specific number. Drives that share a
    // persistentID also share one identifier and one row.
    const std::string identity = device.persistentID ? *device.persistentID
                                                     : "session:" + std::to_string(device.registryID);
    std::string id(sensor_ids::diskTemperaturePrefix);
    for (const auto& pair : hexDigitPairs(platform::sha256(identity))) id += pair;
    return id;
}

const std::string& DiskTemperatureReader::idOf(const DiskTemperatureDevice& device) {
    // The number is left out when a persistentID exists, so a drive that returns under a new
    // number finds its old entry.
    auto key = std::pair{device.persistentID, device.persistentID ? 0 : device.registryID};
    auto known = ids_.find(key);
    if (known == ids_.end()) known = ids_.emplace(std::move(key), sensorID(device)).first;
    // Later insertions into a std::map do not move its entries, so the reference stays valid while
    // measurements uses it.
    return known->second;
}

SensorMeasurement DiskTemperatureReader::newRow(const std::string& id, const DiskTemperatureDevice& device,
                                                std::optional<double> celsius, std::int64_t now) const {
    SensorMeasurement row;
    row.id = id;
    row.name = device.name;
    row.section = SensorSection::temperature;
    row.value = celsius;
    row.sourceIDs = {id};
    row.explanation = device.smartKind == DiskTemperatureDevice::SMARTKind::nvme ? nvmeExplanation : ataExplanation;
    if (!device.persistentID) row.explanation += noIdentitySuffix;
    row.capturedAt = now;
    row.canSelectInMenuBar = device.persistentID.has_value();
    return SensorMeasurement::sanitizedTemperature(std::move(row));
}

std::vector<SensorMeasurement> DiskTemperatureReader::measurements(std::int64_t now) {
    const auto devices = enumerate_ ? enumerate_() : std::nullopt;
    // A failed listing says nothing about single drives, so all rows become unavailable. Clearing
    // the read times lets drives be read at once when listing works again.
    if (!devices) {
        for (auto& [id, row] : known_) row = row.madeUnavailable(now);
        nextRead_.clear();
        return sortedRows();
    }
    std::set<std::string> seen;
    for (const auto& device : *devices) {
        const std::string& id = idOf(device);
        seen.insert(id);
        auto known = known_.find(id);
        if (!device.smartKind) {
            if (known != known_.end()) known->second = known->second.madeUnavailable(now);
            nextRead_.erase(id);
            continue;
        }
        auto next = nextRead_.find(id);
        // A drive without a planned time is due right away, unless now is negative.
        const bool due = next != nextRead_.end() ? now >= next->second : now >= 0;
        if (due) {
            const auto celsius = temperature_ ? temperature_(device) : std::nullopt;
            // A failed first read creates no row. Once a row exists, a failed read replaces it
            // with one that has no value.
            if (celsius || known != known_.end()) known_.insert_or_assign(id, newRow(id, device, celsius, now));
            // Set after failed reads too, so a failing drive is not retried on every call: a read
            // at 5000 allows the next at 35000.
            nextRead_[id] = now + readPeriodMilliseconds;
        }
        known = known_.find(id);
        if (known != known_.end()) {
            // A negative age means now went backwards. If a row was captured at 50000 and now is
            // 20000, no read is due and the cached row becomes unavailable.
            const std::int64_t age = now - known->second.capturedAt;
            if (age < 0 || age > readPeriodMilliseconds) known->second = known->second.madeUnavailable(now);
        }
    }
    for (auto& [id, row] : known_) {
        if (seen.contains(id)) continue;
        row = row.madeUnavailable(now);
        // Without a planned time, a drive that comes back is read on its first new listing.
        nextRead_.erase(id);
    }
    return sortedRows();
}

std::vector<SensorMeasurement> DiskTemperatureReader::sortedRows() const {
    std::vector<SensorMeasurement> rows;
    for (const auto& [id, row] : known_) rows.push_back(row);  // the map keeps identifiers sorted
    return rows;
}

}  // namespace pelorix

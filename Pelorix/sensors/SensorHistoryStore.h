#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/sensors/SensorMeasurement.h"

namespace pelorix {

struct SensorHistoryPoint {
    std::int64_t capturedAt = 0;
    std::optional<double> value;  // absent while the measurement was unavailable
    std::optional<SensorCoverage> coverage;

    friend bool operator==(const SensorHistoryPoint&, const SensorHistoryPoint&) = default;
};

// The last three minutes of every measurement shown, per identifier. A series belongs to one
// definition of its measurement and starts over when the definition changes. Main thread only;
// nothing is persisted.
class SensorHistoryStore {
public:
    static constexpr std::int64_t windowMilliseconds = 180000;

    // Folds one catalog in: one point per new capture time, then drops everything older than
    // the window and every series left empty.
    void record(const std::vector<SensorMeasurement>& measurements, std::int64_t now);
    // Oldest first; empty for an identifier without a series.
    std::vector<SensorHistoryPoint> points(const std::string& id) const;
    bool isEmpty() const { return series_.empty(); }

    friend bool operator==(const SensorHistoryStore&, const SensorHistoryStore&) = default;

private:
    struct Series {
        std::string definition;
        std::vector<SensorHistoryPoint> points;
        friend bool operator==(const Series&, const Series&) = default;
    };

    std::map<std::string, Series> series_;
};

}  // namespace pelorix

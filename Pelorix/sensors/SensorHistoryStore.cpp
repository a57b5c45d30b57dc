/*
 * Keeps a sliding window of points per measurement identifier. record first adds the new catalog
 * to its series and then sweeps the whole map, so measurements absent from the catalog age out as
 * well.
 */
#include "Pelorix/sensors/SensorHistoryStore.h"

#include <algorithm>

namespace pelorix {

namespace {

template <typename Points>
void dropOlderThan(Points& points, std::int64_t cutoff) {
    std::erase_if(points, [cutoff](const SensorHistoryPoint& point) { return point.capturedAt < cutoff; });
}

}  // namespace

void SensorHistoryStore::record(const std::vector<SensorMeasurement>& measurements, std::int64_t now) {
    const std::int64_t cutoff = now - windowMilliseconds;
    for (const auto& measurement : measurements) {
        const std::string key = measurement.historyDefinitionKey();
        Series& series = series_[measurement.id];
        if (series.definition != key) series = Series{key, {}};
        // Requiring a later capture time means the same snapshot recorded twice adds one point,
        // and the points stay oldest first.
        if (series.points.empty() || series.points.back().capturedAt < measurement.capturedAt) {
            series.points.push_back({measurement.capturedAt, measurement.value, measurement.coverage});
        }
        dropOlderThan(series.points, cutoff);
    }
    for (auto it = series_.begin(); it != series_.end();) {
        dropOlderThan(it->second.points, cutoff);
        // erase returns the next valid iterator, so the loop must not advance again after a
        // removal.
        it = it->second.points.empty() ? series_.erase(it) : std::next(it);
    }
}

std::vector<SensorHistoryPoint> SensorHistoryStore::points(const std::string& id) const {
    auto found = series_.find(id);
    return found == series_.end() ? std::vector<SensorHistoryPoint>{} : found->second.points;
}

}  // namespace pelorix

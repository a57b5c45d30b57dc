/*
 * Keeps a stack of visited pages beside the current page and the search text, and caps the
 * popover's height at the room last reported. The two static functions work only on the rows and
 * histories passed in, so they need none of that state.
 */
#include "Pelorix/sensors/SensorsCatalogNavigation.h"

#include <algorithm>

#include "Pelorix/sensors/SensorsIndicator.h"

namespace pelorix {

bool SensorsCatalogNavigation::setSearch(std::string search) {
    if (search == search_) return false;
    search_ = std::move(search);
    return true;
}

// The overview is pushed as an empty entry like any other page: after opening "a" and then "b",
// the stack holds the overview and "a", and two calls of back() return through them.
bool SensorsCatalogNavigation::show(const std::string& pageID) {
    if (page_ == pageID) return false;
    previousPages_.push_back(page_);
    page_ = pageID;
    search_.clear();
    return true;
}

void SensorsCatalogNavigation::back() {
    if (previousPages_.empty()) {
        page_.reset();
    } else {
        page_ = previousPages_.back();
        previousPages_.pop_back();
    }
    search_.clear();
}

void SensorsCatalogNavigation::reset() {
    page_.reset();
    previousPages_.clear();
}

bool SensorsCatalogNavigation::setMaximumPopoverContentHeight(double maximumHeight) {
    // A NaN also fails this comparison and so counts as no limit.
    const double limit = maximumHeight > 0 ? maximumHeight : std::numeric_limits<double>::max();
    if (limit == maximumPopoverContentHeight_) return false;
    maximumPopoverContentHeight_ = limit;
    return true;
}

double SensorsCatalogNavigation::popoverContentHeight(const SensorsState& state) const {
    return std::min(SensorsIndicator::popoverContentSize(state).height, maximumPopoverContentHeight_);
}

TemperatureTrend SensorsCatalogNavigation::hottestTemperatureTrend(const std::vector<SensorMeasurement>& measurements,
                                                                  const SensorHistoryStore& histories, bool collecting) {
    const std::string id(sensor_ids::hottestTemperature);
    TemperatureTrend trend;
    trend.points = histories.points(id);
    if (const auto* row = findMeasurement(measurements, id)) trend.measurement = *row;
    trend.collecting = collecting;
    return trend;
}

std::optional<std::optional<std::string>> SensorsCatalogNavigation::menuBarChoice(
    const std::vector<SensorMeasurement>& measurements, const std::string& measurementID) {
    const auto* row = findMeasurement(measurements, measurementID);
    if (!row || row->section != SensorSection::temperature || !row->canSelectInMenuBar) return std::nullopt;
    // The inner optional has to be spelled out: a plain std::nullopt here would empty the outer
    // one, which means the choice is refused.
    if (measurementID == sensor_ids::hottestTemperature) return std::optional<std::string>();
    return std::optional<std::string>(measurementID);
}

}  // namespace pelorix

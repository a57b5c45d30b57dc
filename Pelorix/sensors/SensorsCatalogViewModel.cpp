/*
 * Turns each published state into catalog rows, fans and history, and holds the popover's page,
 * search and height limit beside them. Observers registered through subscribeChanges are told by
 * changed(), which the mutating methods call after their members are updated, so an observer reads
 * the new values. The exception is popoverContentSize, which stores the new limit silently and
 * returns the resulting size to its caller.
 */
#include "Pelorix/sensors/SensorsCatalogViewModel.h"

#include <algorithm>

#include "Pelorix/app/FeatureSettingActions.h"

namespace pelorix {

SensorsCatalogViewModel::SensorsCatalogViewModel(Now now, std::shared_ptr<FeatureSettingActions> actions)
    : now_(std::move(now)), actions_(std::move(actions)) {}

// The base class receives the state as it came, while rows, fans and history follow the validated
// copy. That copy must stay alive through the switch, because the snapshot is used by reference.
void SensorsCatalogViewModel::publish(const SensorsState& incoming) {
    ModuleUsageViewModel<SensorsIndicator>::publish(incoming);
    const SensorsState validated = incoming.validated();
    switch (validated.kind()) {
        case SensorsState::Kind::known: {
            // One clock reading serves both calls, so the rows and the history entries made from
            // them carry the same time.
            const std::int64_t now = now_();
            const auto& snapshot = *validated.snapshot();
            measurements_ = SensorMeasurement::catalog(snapshot, now);
            histories_.record(measurements_, now);
            fans_ = snapshot.fans;
            // Only a known state ends the sleeping phase; the other kinds leave the flag as it
            // was.
            sleeping_ = false;
            break;
        }
        case SensorsState::Kind::collecting:
        case SensorsState::Kind::unsupported:
            measurements_.clear();
            fans_.clear();
            clearHistory();
            break;
        // Rows, fans and history stay as they were, so the last known catalog remains on show.
        case SensorsState::Kind::unavailable: break;
    }
    changed();
}

// Becoming visible changes nothing here; hiding drops the history, so the next trend starts
// afresh.
void SensorsCatalogViewModel::setVisible(bool visible) {
    if (!visible) {
        clearHistory();
        changed();
    }
}

// The rows survive sleep but the history does not, so no trend joins points from before and after
// it. Until the next known state, hottestTemperatureSummary() reports collecting.
void SensorsCatalogViewModel::systemWillSleep() {
    sleeping_ = true;
    clearHistory();
    changed();
}

platform::Size SensorsCatalogViewModel::popoverContentSize(double maximumHeight) {
    // The framework answers 0 while it cannot tell the screen's room; that is no limit.
    maximumPopoverContentHeight_ = maximumHeight > 0 ? maximumHeight : std::numeric_limits<double>::max();
    return {320, popoverContentHeight()};
}

double SensorsCatalogViewModel::popoverContentHeight() const {
    return std::min(SensorsIndicator::popoverContentSize(state()).height, maximumPopoverContentHeight_);
}

void SensorsCatalogViewModel::setSensorSearch(std::string search) {
    if (search == search_) return;
    search_ = std::move(search);
    changed();
}

void SensorsCatalogViewModel::showSensorDetail(const std::string& pageID) {
    if (page_ == pageID) return;
    navigation_.push_back(page_);
    page_ = pageID;
    search_.clear();
    changed();
}

void SensorsCatalogViewModel::navigateBack() {
    if (navigation_.empty()) {
        page_.reset();
    } else {
        page_ = navigation_.back();
        navigation_.pop_back();
    }
    search_.clear();
    changed();
}

TemperatureTrend SensorsCatalogViewModel::hottestTemperatureSummary() const {
    const std::string id(sensor_ids::hottestTemperature);
    TemperatureTrend trend;
    trend.points = histories_.points(id);
    if (const auto* row = findMeasurement(measurements_, id)) trend.measurement = *row;
    trend.collecting = state().kind() == SensorsState::Kind::collecting || sleeping_;
    return trend;
}

// A refused row leaves everything untouched. Otherwise the choice is stored first, then shown in
// the menu bar, and only then are the listeners called. An empty choice stands for the hottest
// temperature.
void SensorsCatalogViewModel::setMenuBarSensor(const std::string& measurementID) {
    const auto* row = findMeasurement(measurements_, measurementID);
    if (!row || row->section != SensorSection::temperature || !row->canSelectInMenuBar) return;
    std::optional<std::string> choice;
    if (measurementID != sensor_ids::hottestTemperature) choice = measurementID;
    if (actions_) actions_->setSelectedTemperatureSensorID(choice);
    setMenuBarPresentation(SensorsMenuBarPresentation{choice});
    if (didChange()) didChange()();
    changed();
}

void SensorsCatalogViewModel::changed() { changes_.deliver(); }

void SensorsCatalogViewModel::clearHistory() { histories_ = SensorHistoryStore{}; }

}  // namespace pelorix

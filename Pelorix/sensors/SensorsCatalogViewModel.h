#pragma once

#include <functional>
#include <limits>
#include <memory>

#include "Pelorix/sensors/SensorsViewModeling.h"
#include "platform/SubscriberList.h"

namespace pelorix {

class FeatureSettingActions;

// The sensors coordinator without fan control: builds the catalog of every valid state, keeps
// the three-minute history, the popover's navigation and the menu-bar choice. Fans stay under
// system control, so no failure, notice or curve is ever reported. Main thread only.
class SensorsCatalogViewModel final : public SensorsViewModeling {
public:
    using Now = std::function<std::int64_t()>;

    // actions: where a menu-bar sensor chosen in the popover is stored; none in tests.
    explicit SensorsCatalogViewModel(Now now, std::shared_ptr<FeatureSettingActions> actions = nullptr);

    void publish(const SensorsState& state) override;
    void setVisible(bool visible) override;
    void systemWillSleep() override;
    platform::Size popoverContentSize(double maximumHeight) override;

    const std::vector<SensorMeasurement>& sensorMeasurements() const override { return measurements_; }
    const SensorHistoryStore& sensorHistories() const override { return histories_; }
    const std::vector<Fan>& observedFans() const override { return fans_; }
    const std::optional<std::string>& selectedSensorDetailID() const override { return page_; }
    const std::string& sensorSearch() const override { return search_; }
    void setSensorSearch(std::string search) override;
    void showSensorDetail(const std::string& pageID) override;
    void navigateBack() override;
    double popoverContentHeight() const override;
    TemperatureTrend hottestTemperatureSummary() const override;
    void setMenuBarSensor(const std::string& measurementID) override;

    bool hasFanControlFailure() const override { return false; }
    std::optional<std::string> fanControlNotice(const Fan&) const override { return std::nullopt; }
    std::string fanControlStateText(const std::string&) const override { return "System managed"; }
    std::optional<std::string> fanSpeedText(const std::string&) const override { return std::nullopt; }

    platform::Subscription subscribeChanges(std::function<void()> observer) override {
        return changes_.add(std::move(observer));
    }

private:
    void changed();
    void clearHistory();

    Now now_;
    std::shared_ptr<FeatureSettingActions> actions_;
    std::vector<SensorMeasurement> measurements_;
    SensorHistoryStore histories_;
    std::vector<Fan> fans_;
    std::optional<std::string> page_;
    std::vector<std::optional<std::string>> navigation_;
    std::string search_;
    bool sleeping_ = false;
    double maximumPopoverContentHeight_ = std::numeric_limits<double>::max();
    platform::SubscriberList<> changes_;
};

}  // namespace pelorix

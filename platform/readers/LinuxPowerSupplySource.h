#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/readers/PowerSources.h"

namespace pelorix::platform {

// The power sources under <sysRoot>/class/power_supply, described in the terms the battery reader
// reads. Only a battery whose scope is not "Device" (a peripheral's battery) is an internal
// battery; mains, USB, wireless and UPS supplies keep their own type. Per battery:
//   "Is Present"           the present file; a battery without one counts as present
//   "Current/Max Capacity" capacity (percent) over 100, else energy_now/energy_full or
//                          charge_now/charge_full in thousandths (mWh, mAh)
//   "Is Charging"          status "Charging"; "Is Charged" true for status "Full"
//   "Power Source State"   "Battery Power" while discharging; "AC Power" while charging, full or
//                          not charging; otherwise by whether a mains, USB or wireless supply is online
//   "Time to Full Charge", "Time to Empty"   minutes, from time_to_full_now / time_to_empty_now,
//                          else from the energy or charge left and the power or current drawn
//   "BatteryHealth" "Good" for health "Good"; "Internal Failure" true for a failed battery
// A missing power_supply class means the machine has no power-supply information at all and reads
// as an empty list; an unreadable class fails the read.
//
// Which supplies exist, their types and scopes change only when a supply is registered, so that
// list is kept with each supply's files open, and a read only reads the values again. The list
// is made afresh when a kept file reports its supply gone, and otherwise at most every 30 seconds
// (which catches a supply that appeared).
class LinuxPowerSupplySource final : public PowerSourceProviding {
public:
    explicit LinuxPowerSupplySource(std::string sysRoot = "/sys", const Clock& clock = SystemClock::shared());
    ~LinuxPowerSupplySource() override;

    std::optional<PowerSourceList> powerSources() const override;
    std::optional<CycleCountService> smartBattery() const override;

private:
    struct Layout;
    // The errno of a failed listing; none when the list was made.
    std::optional<int> listSupplies() const;
    bool ensureLayout() const;
    PowerSourceList describe() const;

    std::string classRoot_;
    mutable std::mutex lock_;
    std::unique_ptr<class TopologyRecheck> recheck_;
    mutable std::unique_ptr<Layout> layout_;
};

}  // namespace pelorix::platform

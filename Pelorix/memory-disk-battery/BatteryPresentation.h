#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/memory-disk-battery/BatteryState.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"

namespace pelorix {

// What the battery popover shows, and what the status item's tooltip is built from.
struct BatteryPopoverPresentation {
    enum class State { collecting, noHardware, unavailable, measured };
    enum class Detail { timeRemaining, cycleCount, condition };

    struct DetailRow {
        Detail detail = Detail::timeRemaining;
        std::string valueText;
        std::string accessibilityLabel;
        friend bool operator==(const DetailRow&, const DetailRow&) = default;
    };

    State state = State::collecting;
    std::string chargeValueText;
    std::string chargeUnitText;
    std::optional<double> chargeFraction;
    std::string stateText;
    std::vector<DetailRow> detailRows;  // the three details when measured, else none
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static BatteryPopoverPresentation make(const BatteryState& state);
    // The portrait's symbol: a level without the charging bolt, or why there is none.
    std::string symbolName() const;

    friend bool operator==(const BatteryPopoverPresentation&, const BatteryPopoverPresentation&) = default;
};

// "1 hr 20 min" and "1 hour 20 minutes".
struct BatteryDurationTexts {
    std::string written;
    std::string spoken;
    friend bool operator==(const BatteryDurationTexts&, const BatteryDurationTexts&) = default;
};
BatteryDurationTexts batteryDurationTexts(int minutes);

// The level symbol of a charge fraction, in quarters.
std::string batteryLevelSymbol(double fraction);

// The status item: the level symbol (a bolt while charging) with its tooltip, or a dash.
ModuleIndicatorPresentation batterySymbolPresentation(const BatteryState& state);

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {

// The user's menu-bar sensor: a measurement identifier, or none for the hottest readable sensor.
// The item always shows the fan symbol and the text rows, never a bar or graph.
struct SensorsMenuBarPresentation {
    std::optional<std::string> selectedSensorID;
    friend bool operator==(const SensorsMenuBarPresentation&, const SensorsMenuBarPresentation&) = default;
};

inline SensorsMenuBarPresentation defaultMenuBarPresentation(std::type_identity<SensorsMenuBarPresentation>) {
    return {};
}
inline bool showsSymbol(const SensorsMenuBarPresentation&) { return true; }
inline bool showsText(const SensorsMenuBarPresentation&) { return true; }
inline bool showsBar(const SensorsMenuBarPresentation&) { return false; }
inline bool showsGraph(const SensorsMenuBarPresentation&) { return false; }

// The texts of the menu-bar reading: "46°" over "CPU", with a full tooltip.
struct SensorMenuBarReadingPresentation {
    std::string valueText;
    std::string categoryText;
    std::string tooltip;
    std::string accessibilityLabel;

    SensorMenuBarReadingPresentation(const SensorsState& state, const std::optional<std::string>& selectedSensorID);
    SensorMenuBarReadingPresentation(std::string value, std::string category, std::string tooltip,
                                     std::string accessibilityLabel)
        : valueText(std::move(value)), categoryText(std::move(category)), tooltip(std::move(tooltip)),
          accessibilityLabel(std::move(accessibilityLabel)) {}

    // Whole degrees, halves away from zero, at least two digits ("07°"); "99+°" above 99.
    static std::string compactTemperatureText(double celsius);

    friend bool operator==(const SensorMenuBarReadingPresentation&, const SensorMenuBarReadingPresentation&) = default;
};

// One fan's texts in the popover's Fans section and detail page.
struct FanRowPresentation {
    std::string id;
    std::string name;
    std::string speedText;  // "2400 RPM" or "—"
    std::string rangeText;  // "1200–6000 RPM"
    std::string accessibilityLabel;

    explicit FanRowPresentation(const Fan& fan);

    friend bool operator==(const FanRowPresentation&, const FanRowPresentation&) = default;
};

}  // namespace pelorix

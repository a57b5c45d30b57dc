#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {

// What the sensors popover shows, decided apart from the widgets that show it.
struct SensorsPopoverPresentation {
    enum class Page {
        overview,
        catalog,
        fans,
        detail,           // a measurement of the catalog
        hottestFallback,  // the hottest summary while the catalog has none: the trend alone
        missing,          // "This reading is currently unavailable."
    };

    static Page page(const std::optional<std::string>& pageID, const std::vector<SensorMeasurement>& measurements);
    // "Sensors" on the overview, "All Sensors" on the catalog, "Sensor Detail" elsewhere.
    static std::string headerTitle(const std::optional<std::string>& pageID);

    // The CPU, GPU and fan summaries present, in that order.
    static std::vector<SensorMeasurement> overviewTiles(const std::vector<SensorMeasurement>& measurements);
    // The text shown instead of the tiles while the catalog is empty; none otherwise.
    static std::optional<std::string> overviewStateText(const std::vector<SensorMeasurement>& measurements,
                                                        SensorsState::Kind state);
    // "Fans", "CPU" or "GPU", and the symbol beside it.
    static std::string tileHeading(const SensorMeasurement& tile);
    static std::string tileSymbol(const SensorMeasurement& tile);
    // The line under a tile's value: the matching clock, or the fan count.
    static std::string tileSubtitle(const SensorMeasurement& tile, const std::vector<SensorMeasurement>& measurements,
                                    std::size_t observedFans);
    // A value text split at its first space: "45.0" and "°C"; "—" alone.
    static std::pair<std::string, std::optional<std::string>> splitValueText(const std::string& text);

    // The rows of one section of the overview: not raw, in catalog order.
    static std::vector<SensorMeasurement> sectionRows(const std::vector<SensorMeasurement>& measurements,
                                                      SensorSection section);
    // "Name · Temperature" or "Name · 3/4 sources readable".
    static std::string rowTooltip(const SensorMeasurement& measurement);

    // Detail page lines; none where the page has no such line.
    static std::optional<std::string> detailCoverageLine(const SensorMeasurement& measurement);
    static std::optional<std::string> detailIntervalLine(const SensorMeasurement& measurement);
    static bool showsMenuBarButton(const SensorMeasurement& measurement);
    // The sources: a catalog row to open, or the identifier as plain text.
    struct SourceLine {
        std::string id;
        std::optional<SensorMeasurement> row;
        friend bool operator==(const SourceLine&, const SourceLine&) = default;
    };
    static std::vector<SourceLine> sourceLines(const SensorMeasurement& measurement,
                                               const std::vector<SensorMeasurement>& measurements);
};

}  // namespace pelorix

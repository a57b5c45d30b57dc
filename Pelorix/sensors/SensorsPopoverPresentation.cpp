/*
 * Turns the measurement catalog and the current page identifier into the page choice, tiles, rows
 * and texts of the popover, through functions that keep no state of their own. Related rows are
 * looked up by identifier in the list the caller passes, so a row absent from it becomes a missing
 * page, a skipped tile, an empty subtitle or a source shown as a bare identifier. Results hold
 * copies, so they stay usable after that list changes. An absent optional tells the view to leave
 * the line out.
 */
#include "Pelorix/sensors/SensorsPopoverPresentation.h"

#include "Pelorix/sensors/SensorNumberText.h"

namespace pelorix {

// The order of the tests matters. The fans summary is itself a row that can be found in the
// catalog, so its test comes before the lookup and opens the fans page instead of a detail page.
// The hottest summary is tested after the lookup, so its fallback page appears only while the
// catalog lacks that row.
SensorsPopoverPresentation::Page SensorsPopoverPresentation::page(const std::optional<std::string>& pageID,
                                                                  const std::vector<SensorMeasurement>& measurements) {
    if (!pageID) return Page::overview;
    if (*pageID == "catalog") return Page::catalog;
    if (*pageID == sensor_ids::fans) return Page::fans;
    if (findMeasurement(measurements, *pageID)) return Page::detail;
    if (*pageID == sensor_ids::hottestTemperature) return Page::hottestFallback;
    return Page::missing;
}

std::string SensorsPopoverPresentation::headerTitle(const std::optional<std::string>& pageID) {
    if (!pageID) return "Sensors";
    return *pageID == "catalog" ? "All Sensors" : "Sensor Detail";
}

std::vector<SensorMeasurement> SensorsPopoverPresentation::overviewTiles(
    const std::vector<SensorMeasurement>& measurements) {
    std::vector<SensorMeasurement> tiles;
    // This list fixes the tile order, whatever the order of the catalog. A summary the catalog
    // lacks leaves no gap, so the result has between zero and three tiles.
    for (auto id : {sensor_ids::cpuTemperature, sensor_ids::gpuTemperature, sensor_ids::fans}) {
        if (const auto* tile = findMeasurement(measurements, id)) tiles.push_back(*tile);
    }
    return tiles;
}

std::optional<std::string> SensorsPopoverPresentation::overviewStateText(
    const std::vector<SensorMeasurement>& measurements, SensorsState::Kind state) {
    // A single row is enough to suppress the text, even if that row carries no value.
    if (!measurements.empty()) return std::nullopt;
    switch (state) {
        case SensorsState::Kind::collecting: return "Collecting sensor readings…";
        case SensorsState::Kind::unsupported: return "Sensors require hardware-monitoring chips or thermal zones.";
        default: return "Sensor readings unavailable.";
    }
}

std::string SensorsPopoverPresentation::tileHeading(const SensorMeasurement& tile) {
    if (tile.section == SensorSection::fans) return "Fans";
    // Whatever is neither a fan row nor the CPU summary is headed "GPU", so this suits only tiles
    // chosen by overviewTiles.
    return tile.id == sensor_ids::cpuTemperature ? "CPU" : "GPU";
}

std::string SensorsPopoverPresentation::tileSymbol(const SensorMeasurement& tile) {
    if (tile.section == SensorSection::fans) return "fan";
    return tile.id == sensor_ids::cpuTemperature ? "cpu" : "square.stack.3d.up";
}

std::string SensorsPopoverPresentation::tileSubtitle(const SensorMeasurement& tile,
                                                     const std::vector<SensorMeasurement>& measurements,
                                                     std::size_t observedFans) {
    if (tile.id == sensor_ids::fans) {
        // With no fan or one fan there is nothing to compare; three fans give "Fastest of 3".
        return observedFans < 2 ? "Actual speed" : "Fastest of " + std::to_string(observedFans);
    }
    if (tile.id == sensor_ids::cpuTemperature) {
        const auto* clock = findMeasurement(measurements, "frequency:cpu:performance");
        return clock ? "P-cores " + clock->formattedValue() : "";
    }
    const auto* clock = findMeasurement(measurements, "frequency:gpu");
    return clock ? clock->formattedValue() : "";
}

std::pair<std::string, std::optional<std::string>> SensorsPopoverPresentation::splitValueText(const std::string& text) {
    const auto space = text.find(' ');
    // Only the first space counts: "a b c" gives "a" and "b c". A leading or trailing space leaves
    // one part empty, and then the other part is returned alone, so a unit is never an empty
    // string.
    if (space == std::string::npos) return {text, std::nullopt};
    std::string first = text.substr(0, space);
    std::string second = text.substr(space + 1);
    if (first.empty()) return {second, std::nullopt};
    if (second.empty()) return {first, std::nullopt};
    return {first, second};
}

std::vector<SensorMeasurement> SensorsPopoverPresentation::sectionRows(const std::vector<SensorMeasurement>& measurements,
                                                                      SensorSection section) {
    std::vector<SensorMeasurement> rows;
    for (const auto& row : measurements) {
        if (row.section == section && !row.isRaw) rows.push_back(row);
    }
    return rows;
}

std::string SensorsPopoverPresentation::rowTooltip(const SensorMeasurement& measurement) {
    return measurement.name + " · " +
           (measurement.coverage ? measurement.coverage->readableSourcesText()
                                 : std::string(sensorSectionTitle(measurement.section)));
}

std::optional<std::string> SensorsPopoverPresentation::detailCoverageLine(const SensorMeasurement& measurement) {
    if (!measurement.coverage) return std::nullopt;
    std::string line = measurement.coverage->readableSourcesText();
    // Three readable sources of four add the note; none of four or four of four leave the plain
    // count.
    if (measurement.coverage->readable >= 1 && measurement.coverage->readable < measurement.coverage->expected) {
        line += " · Partial coverage";
    }
    return line;
}

std::optional<std::string> SensorsPopoverPresentation::detailIntervalLine(const SensorMeasurement& measurement) {
    if (!measurement.intervalMilliseconds || *measurement.intervalMilliseconds <= 0) return std::nullopt;
    // The cast comes before the division to keep the fraction: 1500 ms becomes 1.5, where integer
    // division would give 1.
    return "Measurement interval: " +
           fixedDecimalText(static_cast<double>(*measurement.intervalMilliseconds) / 1000, 2) + " s";
}

bool SensorsPopoverPresentation::showsMenuBarButton(const SensorMeasurement& measurement) {
    return measurement.section == SensorSection::temperature && measurement.canSelectInMenuBar;
}

std::vector<SensorsPopoverPresentation::SourceLine> SensorsPopoverPresentation::sourceLines(
    const SensorMeasurement& measurement, const std::vector<SensorMeasurement>& measurements) {
    std::vector<SourceLine> lines;
    for (const auto& source : measurement.sourceIDs) {
        SourceLine line{source, std::nullopt};
        // A measurement that lists itself as a source gets no row, so its own line stays plain
        // text instead of leading back to the page already open.
        if (source != measurement.id) {
            if (const auto* row = findMeasurement(measurements, source)) line.row = *row;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace pelorix

/*
 * Builds the rows of the sensor catalog from a temperature snapshot and gives each row its
 * written, spoken and history-key forms. catalog puts the raw sensors first, then the temperature
 * summaries, the fan summary with its fans, and last the additional measurements. A source without
 * a reading keeps its row, without a value, and lowers the readable count of the summaries it
 * belongs to. The section, explanation and sources set here also form the key by which
 * SensorHistoryStore decides whether a series goes on or starts over.
 */
#include "Pelorix/sensors/SensorMeasurement.h"

#include <algorithm>
#include <cmath>

#include "Pelorix/sensors/SensorNumberText.h"
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {

namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, since it would match at every position and the
// loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::vector<std::string> sortedCopy(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());  // byte order of UTF-8 is code-point order
    return ids;
}

const std::string rawExplanation = "Raw hardware temperature. Component meaning has not been verified.";
const std::string hottestExplanation = "Highest current readable temperature across the raw temperature catalog.";
const std::string fanSummaryExplanation =
    "Highest actual RPM among readable installed fans. Targets are not measurements.";
const std::string fanExplanation = "Actual hardware rotation rate.";

std::string componentExplanation(SensorComponent component) {
    const std::string ending = component == SensorComponent::memory ? "Measures proximity, not memory die temperature."
                                                                    : "Unavailable members reduce coverage.";
    return "Highest current readable value from the verified " + std::string(sensorComponentName(component)) +
           " sources. " + ending;
}

std::string_view componentSummaryID(SensorComponent component) {
    switch (component) {
        case SensorComponent::cpu: return sensor_ids::cpuTemperature;
        case SensorComponent::gpu: return sensor_ids::gpuTemperature;
        case SensorComponent::memory: return sensor_ids::memoryTemperature;
    }
    // Reached when the value matches none of the cases; without it the function would run off its
    // end, which is undefined behavior.
    return sensor_ids::cpuTemperature;
}

}  // namespace

std::string_view sensorSectionTitle(SensorSection section) {
    switch (section) {
        case SensorSection::temperature: return "Temperature";
        case SensorSection::power: return "Power";
        case SensorSection::fans: return "Fans";
        case SensorSection::frequency: return "Frequency";
    }
    return "Temperature";
}

// Reverses sensorSectionTitle by trying each listed section, so titles must differ from one
// another and match exactly: "power" finds nothing, "Power" does.
std::optional<SensorSection> sensorSectionFromTitle(std::string_view title) {
    for (auto section : allSensorSections) {
        if (sensorSectionTitle(section) == title) return section;
    }
    return std::nullopt;
}

// spokenDescription searches for these exact spellings, so a new or changed unit needs a matching
// replacement there.
std::string_view sensorSectionUnit(SensorSection section) {
    switch (section) {
        case SensorSection::temperature: return "°C";
        case SensorSection::power: return "W";
        case SensorSection::fans: return "RPM";
        case SensorSection::frequency: return "GHz";
    }
    return "°C";
}

std::string_view sensorComponentName(SensorComponent component) {
    switch (component) {
        case SensorComponent::cpu: return "CPU Temperature";
        case SensorComponent::gpu: return "GPU Temperature";
        case SensorComponent::memory: return "Memory Proximity Temperature";
    }
    return "CPU Temperature";
}

std::optional<SensorComponent> sensorComponentFromName(std::string_view name) {
    // A new component has to be added to this list and to the one in catalog, or it is neither
    // found by name nor summarized.
    for (auto component : {SensorComponent::cpu, SensorComponent::gpu, SensorComponent::memory}) {
        if (sensorComponentName(component) == name) return component;
    }
    return std::nullopt;
}

std::string SensorCoverage::readableSourcesText(std::int64_t readable, std::int64_t expected) {
    return std::to_string(readable) + "/" + std::to_string(expected) + " sources readable";
}

SensorMeasurement SensorMeasurement::sanitizedTemperature(SensorMeasurement measurement) {
    if (measurement.value) {
        const double value = *measurement.value;
        // Negative and non-finite values are cleared in every section, the upper limit applies to
        // temperatures alone: 149.9 stays, 150 goes. NaN needs the isfinite test because its
        // comparisons are false. The row itself survives without a value.
        if (!std::isfinite(value) || value < 0 ||
            (measurement.section == SensorSection::temperature && value >= 150)) {
            measurement.value.reset();
        }
    }
    return measurement;
}

std::string SensorMeasurement::formattedValue() const {
    if (!value || !std::isfinite(*value)) return "\u2014";
    const double number = *value;
    // Power of 0.35 W is shown as 350 milliwatts; exactly zero fails the first comparison and
    // stays in watts.
    if (section == SensorSection::power && number > 0 && number < 1) return fixedDecimalText(number * 1000, 0) + " mW";
    const int places = section == SensorSection::fans ? 0 : section == SensorSection::frequency ? 2 : 1;
    return fixedDecimalText(number, places) + " " + std::string(sensorSectionUnit(section));
}

std::string SensorMeasurement::spokenDescription() const {
    std::string text = name + ", ";
    if (!value) {
        text += "unavailable";
    } else {
        std::string spoken = formattedValue();
        // Must come before the plain "W" replacement, which would otherwise turn "mW" into
        // "mwatts". The inserted words have no capital W, so the next step leaves them alone.
        replaceAll(spoken, "mW", "milliwatts");
        replaceAll(spoken, "W", "watts");
        replaceAll(spoken, "GHz", "gigahertz");
        replaceAll(spoken, "RPM", "revolutions per minute");
        replaceAll(spoken, "°C", "degrees Celsius");
        text += spoken;
    }
    if (coverage) text += ", " + coverage->readableSourcesText();
    return text;
}

// Name, value and coverage are left out, so they can change without restarting the history.
// Sorting the sources makes their order irrelevant, and the control characters keep parts apart,
// so sources "a" and "b" differ from a single source "ab".
std::string SensorMeasurement::historyDefinitionKey() const {
    std::string sources;
    const auto sorted = sortedCopy(sourceIDs);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) sources += '\x1F';
        sources += sorted[i];
    }
    return std::string(sensorSectionTitle(section)) + '\x1E' + explanation + '\x1E' + sources;
}

// Identifier, section, explanation and sources are kept, so the history key stays the same and the
// series continues with a gap. The new time lets the store record that gap, provided it is later
// than the last capture. Coverage of 3/4 becomes 0/4.
SensorMeasurement SensorMeasurement::madeUnavailable(std::int64_t now) const {
    SensorMeasurement unavailable = *this;
    unavailable.value.reset();
    unavailable.capturedAt = now;
    unavailable.intervalMilliseconds.reset();
    if (unavailable.coverage) unavailable.coverage->readable = 0;
    return unavailable;
}

void SensorMeasurement::appendTemperatureSummary(const std::string& id, const std::string& name,
                                                 const std::vector<const TemperatureSensorReading*>& members,
                                                 const std::string& explanation,
                                                 std::vector<SensorMeasurement>& into, std::int64_t capturedAt) {
    // No members means no row at all, unlike members that are all unreadable, which give a row
    // without a value and a coverage of 0/N.
    if (members.empty()) return;
    SensorMeasurement summary;
    summary.id = id;
    summary.name = name;
    summary.section = SensorSection::temperature;
    std::int64_t readable = 0;
    for (const auto* member : members) {
        // Added before the reading is checked, so a sensor that drops out for a while changes the
        // coverage but not the history key.
        summary.sourceIDs.push_back(member->id);
        if (!member->celsius) continue;
        ++readable;
        // Readings of 50, none and 62 give 62 with a coverage of 2/3.
        if (!summary.value || *member->celsius > *summary.value) summary.value = member->celsius;
    }
    summary.sourceIDs = sortedCopy(std::move(summary.sourceIDs));
    summary.explanation = explanation;
    summary.capturedAt = capturedAt;
    summary.coverage = SensorCoverage{readable, static_cast<std::int64_t>(members.size())};
    summary.isSummary = true;
    summary.canSelectInMenuBar = true;
    into.push_back(std::move(summary));
}

std::vector<SensorMeasurement> SensorMeasurement::catalog(const TemperatureSensorSnapshot& snapshot,
                                                          std::int64_t now) {
    // Using the time of the snapshot means that cataloging it again later yields the same capture
    // time, and the history store adds no second point.
    const std::int64_t capturedAt = snapshot.capture ? snapshot.capture->milliseconds : now;
    std::vector<SensorMeasurement> rows;

    // Holds pointers into snapshot.sensors, which stay valid because the snapshot is not changed
    // during this call.
    std::vector<const TemperatureSensorReading*> all;
    for (const auto& sensor : snapshot.sensors) {
        all.push_back(&sensor);
        SensorMeasurement row;
        row.id = sensor.id;
        row.name = sensor.sourceName.value_or(sensor.name);
        row.section = SensorSection::temperature;
        row.value = sensor.celsius;
        row.sourceIDs = {sensor.id};
        // The source name becomes part of the explanation and so of the history key; if it appears
        // or changes, the sensor's history starts over.
        row.explanation = sensor.sourceName ? "Hardware source: " + *sensor.sourceName : rawExplanation;
        row.capturedAt = capturedAt;
        row.isRaw = true;
        row.canSelectInMenuBar = true;
        rows.push_back(std::move(row));
    }

    appendTemperatureSummary(std::string(sensor_ids::hottestTemperature), "Hottest Temperature", all,
                             hottestExplanation, rows, capturedAt);
    for (auto component : {SensorComponent::cpu, SensorComponent::gpu, SensorComponent::memory}) {
        std::vector<const TemperatureSensorReading*> members;
        for (const auto* sensor : all) {
            // An empty component equals none of the three, so unverified sensors stay out of these
            // summaries.
            if (sensor->component == component) members.push_back(sensor);
        }
        appendTemperatureSummary(std::string(componentSummaryID(component)),
                                 std::string(sensorComponentName(component)), members,
                                 componentExplanation(component), rows, capturedAt);
    }

    if (!snapshot.fans.empty()) {
        SensorMeasurement summary;
        summary.id = std::string(sensor_ids::fans);
        summary.name = "Fans";
        summary.section = SensorSection::fans;
        std::int64_t readable = 0;
        for (const auto& fan : snapshot.fans) {
            // As with temperatures, a fan without a speed still counts as a source: 1200, none and
            // 1500 RPM give 1500 with a coverage of 2/3.
            summary.sourceIDs.push_back(fan.id);
            if (!fan.speedRPM) continue;
            ++readable;
            if (!summary.value || *fan.speedRPM > *summary.value) summary.value = fan.speedRPM;
        }
        summary.sourceIDs = sortedCopy(std::move(summary.sourceIDs));
        summary.explanation = fanSummaryExplanation;
        summary.capturedAt = capturedAt;
        summary.coverage = SensorCoverage{readable, static_cast<std::int64_t>(snapshot.fans.size())};
        summary.isSummary = true;
        summary.canSelectInMenuBar = true;
        rows.push_back(std::move(summary));
        for (const auto& fan : snapshot.fans) {
            SensorMeasurement row;
            row.id = fan.id;
            row.name = fan.name;
            row.section = SensorSection::fans;
            row.value = fan.speedRPM;
            row.sourceIDs = {fan.id};
            row.explanation = fanExplanation;
            row.capturedAt = capturedAt;
            row.canSelectInMenuBar = true;
            rows.push_back(std::move(row));
        }
    }

    // These rows arrive complete and keep their own capture time and coverage; sanitizing can do
    // no more than clear the value.
    for (const auto& measurement : snapshot.additionalMeasurements) rows.push_back(sanitizedTemperature(measurement));
    return rows;
}

// The first match wins and null means not found. The pointer refers into the given vector, so it
// must not outlive that vector or be used after the vector is modified.
const SensorMeasurement* findMeasurement(const std::vector<SensorMeasurement>& measurements, std::string_view id) {
    auto found = std::find_if(measurements.begin(), measurements.end(),
                              [id](const SensorMeasurement& m) { return m.id == id; });
    return found == measurements.end() ? nullptr : &*found;
}

}  // namespace pelorix

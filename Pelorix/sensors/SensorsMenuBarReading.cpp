/*
 * Builds the texts for the menu-bar temperature and the fan rows. The public constructor delegates
 * to forState, which validates the state and passes a known snapshot to known(); every other kind
 * becomes a dash with a sentence saying why. Each reading carries a compact value, a category tag,
 * a tooltip and an accessibility label.
 */
#include "Pelorix/sensors/SensorsMenuBarReading.h"

#include <cmath>

#include "Pelorix/sensors/SensorNumberText.h"

namespace pelorix {

namespace {

const std::string emDash = "\u2014";

// The reading without a value: a dash in the menu bar, and one sentence as both tooltip and
// accessibility label.
SensorMenuBarReadingPresentation same(std::string category, const std::string& text) {
    return {emDash, std::move(category), text, text};
}

// Only a chosen summary gets a suffix, such as "; 3/4 sources readable, partial coverage". With no
// choice, a single sensor or a row without coverage it is empty.
std::string coverageSuffix(const TemperatureSensorSnapshot& snapshot, const std::optional<std::string>& choice) {
    if (!choice || !choice->starts_with(sensor_ids::summaryPrefix)) return "";
    const auto rows = SensorMeasurement::catalog(snapshot, 0);
    const auto* row = findMeasurement(rows, *choice);
    if (!row || !row->coverage) return "";
    std::string suffix = "; " + row->coverage->readableSourcesText();
    if (row->coverage->isPartial()) suffix += ", partial coverage";
    return suffix;
}

// A missing reading leaves the tag empty too, while a reading without a temperature still shows
// its tag and name.
SensorMenuBarReadingPresentation known(const TemperatureSensorSnapshot& snapshot,
                                       const std::optional<std::string>& choice) {
    const auto reading = snapshot.reading(choice);
    if (!reading) return same("", "Temperature Sensor readings unavailable");
    const std::string tag(temperatureSensorCategoryTag(reading->category));
    if (!reading->celsius) return same(tag, reading->name + " temperature unavailable");
    const double celsius = *reading->celsius;
    const std::string degrees = fixedDecimalText(celsius, 1);
    const std::string suffix = coverageSuffix(snapshot, choice);
    return {SensorMenuBarReadingPresentation::compactTemperatureText(celsius), tag,
            reading->name + ": " + degrees + "°C" + suffix,
            reading->name + ", " + degrees + " degrees Celsius" + suffix};
}

SensorMenuBarReadingPresentation forState(const SensorsState& state, const std::optional<std::string>& choice) {
    const SensorsState validated = state.validated();
    switch (validated.kind()) {
        case SensorsState::Kind::collecting: return same("", "Collecting temperature Sensors");
        case SensorsState::Kind::unsupported: return same("", "Temperature Sensors require hardware-monitoring chips or thermal zones");
        case SensorsState::Kind::unavailable: return same("", "Temperature Sensors unavailable");
        case SensorsState::Kind::known: return known(*validated.snapshot(), choice);
    }
    // Reached only if the kind matches none of the cases above.
    return same("", "Temperature Sensors unavailable");
}

// An exact half goes to the even number, as with printf: 2400.5 gives "2400".
std::string rpmText(double rpm) { return fixedDecimalText(rpm, 0); }

}  // namespace

SensorMenuBarReadingPresentation::SensorMenuBarReadingPresentation(const SensorsState& state,
                                                                   const std::optional<std::string>& selectedSensorID)
    : SensorMenuBarReadingPresentation(forState(state, selectedSensorID)) {}

// Rounding comes before the limit, so 99.4 gives "99°" but 99.5 becomes 100 and gives "99+°".
// Single digits are padded: 4.6 gives "05°" and -5 gives "-05°".
std::string SensorMenuBarReadingPresentation::compactTemperatureText(double celsius) {
    const double whole = std::round(celsius);  // halves away from zero
    if (whole > 99) return "99+°";
    // The sign is removed here and added back only below zero, so -0.4, which rounds to negative
    // zero, reads "00°".
    std::string digits = fixedDecimalText(std::fabs(whole), 0);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return (whole < 0 ? "-" : "") + digits + "°";
}

// Speed, minimum and maximum may each be absent on their own. With only a maximum of 6000 the
// range reads "—–6000 RPM", and the accessibility label says "minimum unavailable" in place of the
// dash.
FanRowPresentation::FanRowPresentation(const Fan& fan) : id(fan.id), name(fan.name) {
    speedText = fan.speedRPM ? rpmText(*fan.speedRPM) + " RPM" : emDash;
    rangeText = (fan.minimumRPM ? rpmText(*fan.minimumRPM) : emDash) + "\u2013" +
                (fan.maximumRPM ? rpmText(*fan.maximumRPM) : emDash) + " RPM";
    accessibilityLabel = fan.name + ", " +
                         (fan.speedRPM ? rpmText(*fan.speedRPM) + " revolutions per minute" : "speed unavailable") +
                         ", " + (fan.minimumRPM ? "minimum " + rpmText(*fan.minimumRPM) + " RPM" : "minimum unavailable") +
                         ", " + (fan.maximumRPM ? "maximum " + rpmText(*fan.maximumRPM) + " RPM" : "maximum unavailable");
}

}  // namespace pelorix

/*
 * Supplies what the module framework needs from the sensors module: widths and sizes, the menu-bar
 * presentation and the sampling engine. Presentation goes from a state through
 * SensorMenuBarReadingPresentation to text rows, while the popover's size is estimated by building
 * the catalog and counting its rows. Sampling runs as two engines, one for temperatures and one
 * for the other hardware values, which SensorsSampling joins into one source of states.
 */
#include "Pelorix/sensors/SensorsIndicator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Pelorix/modules/ModuleSamplingEngine.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/readers/SharedIOReportReader.h"
#include "Pelorix/sensors/HwmonTemperatureSource.h"
#include "Pelorix/sensors/SensorsSampling.h"

namespace pelorix {

double SensorsIndicator::textWidth(const ModuleTextMeasuring& measuring) {
    double widest = 0;
    for (const char* text : {"CPU", "GPU", "SoC", "STO", "BAT", "SYS", "99+°"}) {
        widest = std::max(widest, measuring.width(text, ModuleTextFont::statusRow));
    }
    // Two units of slack are added before rounding up, so a widest text of 20.3 gives 23.
    return std::ceil(widest + 2);
}

// The four-iterator form of std::equal also compares lengths, so an added or removed sensor makes
// the snapshots differ. Values play no part.
bool SensorsIndicator::isSameMeasurement(const TemperatureSensorSnapshot& a, const TemperatureSensorSnapshot& b) {
    return std::equal(a.sensors.begin(), a.sensors.end(), b.sensors.begin(), b.sensors.end(),
                      [](const auto& x, const auto& y) { return x.id == y.id; });
}

ModuleIndicatorPresentation SensorsIndicator::makeIndicatorPresentation(const State& state,
                                                                        const MenuBarPresentation& choice) {
    const SensorMenuBarReadingPresentation reading(state, choice.selectedSensorID);
    ModuleIndicatorPresentation presentation;
    presentation.symbolName = "fan";
    presentation.textRows = {{reading.valueText, std::nullopt}, {reading.categoryText, std::nullopt}};
    presentation.tooltip = reading.tooltip;
    presentation.accessibilityLabel = reading.accessibilityLabel;
    return presentation;
}

// The height is a base of 170 plus 28 for each counted row, 30 for each section that has one and
// 24 for each fan. Five rows in two sections with two fans give 170 + 140 + 60 + 48 = 418.
platform::Size SensorsIndicator::popoverContentSize(const State& state) {
    const auto* snapshot = state.validSnapshot();
    if (!snapshot) return {320, 132};
    std::size_t rows = 0;
    std::set<SensorSection> sections;
    // The capture time can be 0 because only identifiers, sections and flags are looked at.
    for (const auto& row : SensorMeasurement::catalog(*snapshot, 0)) {
        // Raw temperatures and the fan summary add no height, and a section holding nothing else
        // is not counted either.
        if (row.isRaw || row.id == sensor_ids::fans) continue;
        ++rows;
        sections.insert(row.section);
    }
    if (rows == 0) return {320, 132};
    const double height = 170.0 + 28.0 * static_cast<double>(rows) + 30.0 * static_cast<double>(sections.size()) +
                          24.0 * static_cast<double>(snapshot->fans.size());
    return {320, std::min(height, 600.0)};
}

// The drive list and the temperature read are handed over as two separate functions, so the list
// can be fetched without reading a temperature.
std::shared_ptr<HardwareSensorReader> SensorsIndicator::makeHardwareSensorReader(const std::string& sysRoot) {
    auto sources = std::make_shared<platform::KeptDriveTemperatureSources>(sysRoot);
    DiskTemperatureReader disks(
        [sources]() -> std::optional<std::vector<DiskTemperatureDevice>> {
            auto drives = sources->drives();
            // A failed listing is passed on as no value, which stays distinct from an empty list
            // of drives.
            if (!drives) return std::nullopt;
            return diskTemperatureDevices(*drives);
        },
        [](const DiskTemperatureDevice& device) { return platform::readMillidegreeFile(device.temperatureSource); });
    return std::make_shared<HardwareSensorReader>(SharedIOReportReader::cpuStats(), SharedIOReportReader::gpuStats(),
                                                  SharedIOReportReader::energyModel(), std::move(disks),
                                                  monotonicMilliseconds);
}

std::unique_ptr<ModuleSampling<SensorsState>> SensorsIndicator::makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                             platform::WorkerThreads& workers,
                                                                             const std::string& sysRoot) {
    TemperatureSensorSampler temperatureSampler;
    // One kept layout for every reader the sampler makes: the channels' files stay open across
    // sampling runs.
    auto sensors = std::make_shared<platform::KeptHwmonSensors>(sysRoot);
    // Each call makes a new reader, but all of them scan through the same shared sensors object,
    // which the captures keep alive.
    temperatureSampler.makeReader = [sensors] {
        return std::make_shared<HwmonTemperatureSensorSnapshotReader>([sensors] { return sensors->scan(); },
                                                                      monotonicMilliseconds);
    };
    HardwareSensorSampler hardwareSampler{makeHardwareSensorReader(sysRoot)};
    // Both engines share the main queue and the worker threads, and SensorsSampling gets the same
    // clock as the readers, so their times can be compared.
    return std::make_unique<SensorsSampling>(
        std::make_unique<ModuleSamplingEngine<TemperatureSensorSampler>>(std::move(temperatureSampler), mainQueue,
                                                                         workers),
        std::make_unique<ModuleSamplingEngine<HardwareSensorSampler>>(std::move(hardwareSampler), mainQueue, workers),
        monotonicMilliseconds);
}

MenuBarPresentationSubscribe<SensorsMenuBarPresentation> SensorsIndicator::menuBarPresentationPublisher(
    AppPreferences& preferences) {
    // The preferences are captured by reference and must outlive every call of the returned
    // function. The observer is moved into the subscription, which wraps each new identifier for
    // it.
    return [&preferences](std::function<void(const SensorsMenuBarPresentation&)> observer) {
        return preferences.selectedTemperatureSensorID.subscribe(
            [observer = std::move(observer)](const std::optional<std::string>& id) {
                observer(SensorsMenuBarPresentation{id});
            });
    };
}

}  // namespace pelorix

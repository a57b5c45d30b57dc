#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/ModuleMenuBarPresentation.h"
#include "Pelorix/modules/ModuleSampling.h"
#include "Pelorix/modules/ModuleTextMeasuring.h"
#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/sensors/HardwareSensorReader.h"
#include "Pelorix/sensors/SensorsMenuBarReading.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "platform/Geometry.h"
#include "platform/Uuid.h"

namespace pelorix {

class AppPreferences;
class ProductTelemetry;
class SensorsViewModeling;

namespace platform {
class MainQueue;
class WorkerThreads;
}  // namespace platform

// The sensors module as the module framework sees it.
struct SensorsIndicator {
    using State = SensorsState;
    using MenuBarPresentation = SensorsMenuBarPresentation;
    using Coordinator = SensorsViewModeling;

    static constexpr ModuleIdentity identity = ModuleIdentity::sensors;
    static std::string statusItemAutosaveName() { return "Quarvel.SensorsIndicator"; }
    static std::vector<std::string> labelLetters() { return {"S", "E", "N"}; }
    static constexpr double labelColumnWidth = 7;
    // Wide enough for every category tag and the widest value, "99+°".
    static double textWidth(const ModuleTextMeasuring& measuring);
    static constexpr double horizontalInset = 1;
    static constexpr double symbolWidth = 16;
    static constexpr int graphSlotCount = 1;
    static std::string placeholderText() { return "Collecting temperature Sensors"; }
    static constexpr bool waitsForFirstMeasurement = false;
    static MenuBarPresentation ambrelMenuBarPresentation(MenuBarPresentation choice) { return choice; }
    static bool isAvailable(const State&) { return true; }

    static constexpr std::size_t historyCapacity = 60;
    static bool isSameSeries(const TemperatureSensorSnapshot& newest, const TemperatureSensorSnapshot& last) {
        return isSameMeasurement(newest, last);
    }
    // The same sensors in the same order.
    static bool isSameMeasurement(const TemperatureSensorSnapshot& a, const TemperatureSensorSnapshot& b);

    // The module has no top processes.
    static State state(const State& state, const std::optional<platform::Uuid>&, bool) { return state; }
    static ModuleIndicatorPresentation menuBarPresentation(const State& state,
                                                           const std::vector<TemperatureSensorSnapshot>&,
                                                           MenuBarPresentation choice) {
        return makeIndicatorPresentation(state, choice);
    }
    // The fan symbol beside the reading and its category tag.
    static ModuleIndicatorPresentation makeIndicatorPresentation(const State& state, const MenuBarPresentation& choice);
    // 320 wide; as high as the rows, sections and fans of the snapshot need, at most 600.
    static platform::Size popoverContentSize(const State& state);

    // Samplings over the machine's sources: hardware-monitoring chips and thermal zones, the
    // shared counter readers and the drives, all below sysRoot.
    static std::shared_ptr<HardwareSensorReader> makeHardwareSensorReader(const std::string& sysRoot = "/sys");
    static std::unique_ptr<ModuleSampling<SensorsState>> makeSamplingEngine(platform::MainQueue& mainQueue,
                                                                      platform::WorkerThreads& workers,
                                                                      const std::string& sysRoot = "/sys");

    static MenuBarPresentationSubscribe<SensorsMenuBarPresentation> menuBarPresentationPublisher(
        AppPreferences& preferences);

    // Defined by the views target.
    static std::unique_ptr<ModuleViewContent> makePopoverContent(Coordinator& coordinator,
                                                                 std::function<void()> dismiss);
    static std::unique_ptr<ModuleViewContent> makeSettingsContent(AppPreferences& preferences,
                                                                  Coordinator& coordinator,
                                                                  ProductTelemetry& telemetry);
};

}  // namespace pelorix
